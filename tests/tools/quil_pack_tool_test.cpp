// The quil-pack resource builder run as a process (host build only): bad input is an error
// naming the file and line and leaves an existing output as it was; `list` accepts what the
// builder wrote and rejects malformed resources and programs with the reader's message; only
// regular files are read, never more than they may hold.
#if !defined(_WIN32) && defined(QUIL_HOST_DIR)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "payload/settings/settings_format.h"
#include "payload/settings/settings_source.h"
#include "tests/tools/pe_fixture.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

// Reads bytes unchanged, without newline conversion. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Without QUIL_SOURCE the tests must be started in the folder that holds content.
fs::path sourceFolder() {
  const char* source = std::getenv("QUIL_SOURCE");
  return source ? fs::path(source) : fs::current_path();
}

class QuilPackToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Ids are reused, so
    // anything left under the same name is deleted first.
    dir_ = fs::temp_directory_path() / ("quil-pack-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each call replaces out_ and err_, so they must be checked before the next run. The arguments
  // go to the shell as they are, so a path with spaces would be split.
  int run(const std::string& arguments) {
    std::string command = std::string(QUIL_HOST_DIR) + "/quil-pack " + arguments + " >" +
                          (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
    int status = std::system(command.c_str());
    out_ = slurp(dir_ / "out.txt");
    err_ = slurp(dir_ / "err.txt");
    // std::system returns a wait status, from which the exit code has to be extracted. Anything
    // but a normal exit gives -1, which matches neither of the expected codes 0 and 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(QuilPackToolTest, BuildsAndListsTheShippedContent) {
  fs::path settings = dir_ / "settings.bin", payload = dir_ / "payload.bin";
  // The listing below needs this file, so a failed build ends the test here and prints the tool's
  // error output.
  ASSERT_EQ(run("settings " + settings.string() + " " + (sourceFolder() / "content").string()), 0)
      << err_;
  ASSERT_EQ(run("list --settings " + settings.string()), 0) << err_;
  EXPECT_NE(out_.find("languages: 13\n"), std::string::npos);
  EXPECT_NE(out_.find("licences: 8\n"), std::string::npos);
  EXPECT_NE(out_.find("  1406130.en language en "), std::string::npos);
  EXPECT_NE(out_.find("extraFiles: 1\n  \"KZRstreaming.exe\"\n"), std::string::npos);

  ASSERT_EQ(
      run("payload " + payload.string() + " " + (sourceFolder() / "content" / "payload").string()),
      0)
      << err_;
  ASSERT_EQ(run("list --payload " + payload.string()), 0) << err_;
  EXPECT_NE(out_.find("kvt-1401100-0-marker.txt\t0\t"), std::string::npos) << out_;

  // Cut short (the last extra file name loses a byte), both are malformed: exit 1 with the
  // reader's message.
  std::string bytes = slurp(settings);
  // The last name, KZRstreaming.exe, has 16 characters. With its final byte gone, the stored
  // length still says 16 but 15 bytes remain, hence "16 > 15".
  std::ofstream(dir_ / "short.bin", std::ios::binary) << bytes.substr(0, bytes.size() - 1);
  EXPECT_EQ(run("list --settings " + (dir_ / "short.bin").string()), 1);
  EXPECT_NE(err_.find("readString in Quilbuffer: 16 > 15"), std::string::npos) << err_;
  // A four-byte length of 5 followed by only two bytes gives "5 > 2". The size 6 must be passed
  // because the string would otherwise end at the first zero byte. The literal is split because a
  // and b are hex digits and would be read as part of \x05.
  std::ofstream(dir_ / "short.bin", std::ios::binary | std::ios::trunc) << std::string(
      "\0\0\0\x05"
      "ab",
      6);
  EXPECT_EQ(run("list --payload " + (dir_ / "short.bin").string()), 1);
  EXPECT_NE(err_.find("readString in Quilbuffer: 5 > 2"), std::string::npos) << err_;
}

// A failed run names the file and line and leaves what was at OUT as it was, with no new file
// beside it.
TEST_F(QuilPackToolTest, BadContentLeavesAnExistingOutputAsItWas) {
  fs::path content = dir_ / "content";
  fs::copy(sourceFolder() / "content", content, fs::copy_options::recursive);
  std::string build = slurp(content / "build.ini");
  build.replace(build.find("extraFile = KZRstreaming.exe"), 28,
                "extraFile = sub\\KZRstreaming.exe");
  std::ofstream(content / "build.ini", std::ios::binary | std::ios::trunc) << build;
  fs::path settings = dir_ / "settings.bin";
  std::ofstream(settings) << "stale output of an earlier build";
  EXPECT_EQ(run("settings " + settings.string() + " " + content.string()), 1);
  EXPECT_NE(err_.find("build.ini:14: the extra file \"sub\\KZRstreaming.exe\" holds \"\\\""),
            std::string::npos)
      << err_;
  EXPECT_EQ(slurp(settings), "stale output of an earlier build");
  EXPECT_EQ(filesIn(dir_),
            (std::set<std::string>{"content", "err.txt", "out.txt", "settings.bin"}));

  fs::path payload = dir_ / "payload.bin";
  fs::create_directories(dir_ / "files" / "sub");
  EXPECT_EQ(run("payload " + payload.string() + " " + (dir_ / "files").string()), 1);
  EXPECT_NE(err_.find("files/sub: a payload holds plain files only"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(payload));
  EXPECT_EQ(filesIn(dir_),
            (std::set<std::string>{"content", "err.txt", "files", "out.txt", "settings.bin"}));
}

// Names that become paths in an installation must be plain file names, whoever wrote the
// resource; the shipped content passes.
TEST_F(QuilPackToolTest, SettingsWithPathsForNamesAreRefused) {
  const payload::settings::SettingsDocument shipped =
      payload::settings::readSettingsSource(sourceFolder() / "content");
  struct Case {
    const char* what;
    void (*spoil)(payload::settings::SettingsDocument&);
    const char* message;
  } cases[] = {
      {"launcher", [](payload::settings::SettingsDocument& d) { d.launcherName = u"..\\evil.exe"; },
       R"(the launcher name "..\evil.exe" becomes a path)"},
      {"extra file",
       [](payload::settings::SettingsDocument& d) { d.extraFiles.emplace_back(u"C:x.dat"); },
       "the extra file \"C:x.dat\""},
      {"environment", [](payload::settings::SettingsDocument& d) { d.environmentName = u"/up"; },
       "the environment name \"/up\""},
      {"product name",
       [](payload::settings::SettingsDocument& d) { d.shortcutNames[2].product = u".."; },
       "the product name \"..\""},
      {"uninstall link",
       [](payload::settings::SettingsDocument& d) { d.shortcutNames[0].uninstall = u"a\\%1"; },
       R"(the uninstall shortcut name "a\")"},
  };
  fs::path settings = dir_ / "settings.bin";
  for (const Case& c : cases) {
    payload::settings::SettingsDocument d = shipped;
    c.spoil(d);
    Bytes bytes = writeSettingsDocument(d);
    std::ofstream(settings, std::ios::binary | std::ios::trunc)
        << std::string(bytes.begin(), bytes.end());
    EXPECT_EQ(run("list --settings " + settings.string()), 1) << c.what;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << ": " << err_;
  }
}

// What is no regular file could block the reader or never end (a FIFO without writer, /dev/zero):
// every input is refused for what it is before a byte is read, and a file larger than its kind
// can be is refused by its size.
TEST_F(QuilPackToolTest, ReadsOnlyRegularFilesNeverPastWhatTheyMayHold) {
  const fs::path fifo = dir_ / "fifo", folder = dir_ / "folder";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder);
  // Sparse files one byte beyond what a PE32's 32-bit file offsets and a resource's 31-bit
  // sizes address.
  auto sparse = [&](const char* name, off_t size) {
    fs::path file = dir_ / name;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return file.string();
  };
  const std::string program = sparse("huge.exe", off_t{0xFFFFFFFF} + 1);
  const std::string resource = sparse("huge.bin", off_t{0x7FFFFFFF} + 1);
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {"list --installer /dev/zero", "quil-pack: /dev/zero: a device, not a regular file\n"},
      {"list --installer " + fifo.string(), fifo.string() + ": a FIFO, not a regular file\n"},
      {"list --installer " + folder.string(), folder.string() + ": a folder, not a regular file\n"},
      {"list --installer " + program, program + ": larger than 4294967295 bytes\n"},
      {"list --payload " + fifo.string(), fifo.string() + ": a FIFO, not a regular file\n"},
      {"list --settings /dev/zero", "/dev/zero: a device, not a regular file\n"},
      {"list --payload " + resource, resource + ": larger than 2147483647 bytes\n"},
      {"package " + (dir_ / "out.exe").string() + " --base " + fifo.string() + " " +
           (sourceFolder() / "content").string(),
       fifo.string() + ": a FIFO, not a regular file\n"},
      {"payload " + (dir_ / "out.bin").string() + " " + fifo.string(),
       fifo.string() + ": a FIFO, not a regular file\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.command), 1) << c.command;
    EXPECT_TRUE(err_.ends_with(c.message)) << c.command << ": " << err_;
    EXPECT_EQ(out_, "") << c.command;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
  EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
}

// A section whose file data lies on another's reads as both: the look inside and the rewrite
// refuse the program with the same sentence, which names the two sections.
TEST_F(QuilPackToolTest, OverlappingSectionsAreRefusedByListAndPackageAlike) {
  pe::test::PeFixture fixture;
  fixture.resources = {pe::test::resource(pe::kResourceRcData, 10700, 0, ""),
                       pe::test::resource(pe::kResourceRcData, 10800, 0, "")};
  const Bytes good = fixture.build();
  const pe::PeImage image(good);
  const std::uint32_t table = image.sectionTableOffset();
  const struct {
    const char* name;
    std::size_t section;  // whose file offset is moved onto the section before it
    const char* message;
  } cases[] = {
      {"relocations-on-resources.exe", 2,
       "section \".reloc\"'s file data (0x400 to 0x600) overlaps section \".rsrc\"'s (0x400 to "
       "0x600)\n"},
      {"resources-on-code.exe", 1,
       "section \".rsrc\"'s file data (0x200 to 0x400) overlaps section \".text\"'s (0x200 to "
       "0x400)\n"},
  };
  for (const auto& c : cases) {
    Bytes file = good;
    pe::peWrite32(file.data() + table + 40 * c.section + 20,
                  image.sections()[c.section - 1].rawOffset);
    const fs::path path = dir_ / c.name;
    std::ofstream(path, std::ios::binary) << std::string(file.begin(), file.end());
    const std::string expected = "quil-pack: " + path.string() + ": " + c.message;

    EXPECT_EQ(run("list --installer " + path.string()), 1) << c.name;
    EXPECT_EQ(err_, expected);
    EXPECT_EQ(out_, "");
    const fs::path output = dir_ / "packaged.exe";
    EXPECT_EQ(run("package " + output.string() + " --base " + path.string() + " " +
                  (sourceFolder() / "content").string()),
              1)
        << c.name;
    EXPECT_EQ(err_, expected);
    EXPECT_FALSE(fs::exists(output));
  }
}

// A payload folder holds regular files only, none of the names the installation writes itself;
// each refusal is one sentence naming the file.
TEST_F(QuilPackToolTest, PayloadFoldersHoldOnlyRegularFilesOfTheirOwnNames) {
  const fs::path files = dir_ / "files";
  const struct {
    const char* name;
    void (*make)(const fs::path& file);
    const char* message;
  } cases[] = {
      {"pipe", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
       ": a FIFO, but a payload holds regular files only\n"},
      {"zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
       ": a device, but a payload holds regular files only\n"},
      {"gone", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "missing", f); },
       ": a link to nothing\n"},
      {"sub", [](const fs::path& f) { fs::create_directories(f); },
       ": a payload holds plain files only; a name cannot have a folder part\n"},
      {"EULA.rtf", [](const fs::path& f) { std::ofstream(f) << "{\\rtf1}"; },
       ": the installation writes eula.rtf itself (the accepted licence) and would replace this "
       "file\n"},
      {"quillauncher-global.txt", [](const fs::path& f) { std::ofstream(f) << "group:X"; },
       ": the installation writes quillauncher-global.txt itself (the group file with the "
       "environment name) and would replace this file\n"},
  };
  const fs::path output = dir_ / "payload.bin";
  for (const auto& c : cases) {
    fs::remove_all(files);
    fs::create_directories(files);
    std::ofstream(files / "a.txt") << "a";
    c.make(files / c.name);
    EXPECT_EQ(run("payload " + output.string() + " " + files.string()), 1) << c.name;
    EXPECT_EQ(err_, "quil-pack: " + (files / c.name).string() + c.message);
    EXPECT_FALSE(fs::exists(output)) << c.name;
  }
  fs::remove_all(files);
  fs::create_directories(files);
  std::ofstream(files / "eula.rtf.txt") << "a name of its own";
  EXPECT_EQ(run("payload " + output.string() + " " + files.string()), 0) << err_;
}

// An output path that is no regular file cannot be replaced by one: the run is refused and what
// is there stays; a new output is readable (and a packaged installer executable, see the tools'
// packaging test) for whom the umask allows.
TEST_F(QuilPackToolTest, AnOutputThatIsNoFileStaysAsItIs) {
  const fs::path folder = dir_ / "taken", fifo = dir_ / "taken.fifo";
  fs::create_directories(folder);
  std::ofstream(folder / "inside.txt") << "kept";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = (sourceFolder() / "content").string();
  for (const fs::path& taken : {folder, fifo}) {
    const std::string kind = taken == folder ? "a folder" : "a FIFO";
    for (const std::string& command :
         {"settings " + taken.string() + " " + content,
          "payload " + taken.string() + " " + (sourceFolder() / "content" / "payload").string()}) {
      EXPECT_EQ(run(command), 1) << command;
      EXPECT_EQ(err_, "quil-pack: " + taken.string() + ": " + kind +
                          ", which an output file cannot replace\n");
    }
  }
  EXPECT_EQ(slurp(folder / "inside.txt"), "kept");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(filesIn(dir_), (std::set<std::string>{"err.txt", "out.txt", "taken", "taken.fifo"}));

  const fs::path written = dir_ / "settings.bin";
  const mode_t mask = ::umask(022);
  EXPECT_EQ(run("settings " + written.string() + " " + content), 0) << err_;
  ::umask(mask);
  EXPECT_EQ(fs::status(written).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace quil

#endif
