// The quil-pack resource builder run as a process (host build only): bad input is an error
// naming the file and line and leaves no output file; `list` accepts what the builder wrote and
// rejects malformed resources with the reader's message.
#if !defined(_WIN32) && defined(QUIL_HOST_DIR)

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "resources/settings/settings_format.h"
#include "resources/settings/settings_source.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

// Reads bytes unchanged, without newline conversion. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

TEST_F(QuilPackToolTest, BadContentLeavesNoOutputBehind) {
  fs::path content = dir_ / "content";
  // The test changes build.ini, so it works on a copy of the shipped content.
  fs::copy(sourceFolder() / "content", content, fs::copy_options::recursive);
  std::string build = slurp(content / "build.ini");
  // 28 is the length of the replaced text: 12 for "extraFile = " and 16 for the file name. If the
  // shipped line changes, find fails and replace throws, so the test cannot pass unnoticed.
  build.replace(build.find("extraFile = KZRstreaming.exe"), 28,
                "extraFile = sub\\KZRstreaming.exe");
  std::ofstream(content / "build.ini", std::ios::binary | std::ios::trunc) << build;
  fs::path settings = dir_ / "settings.bin";
  // With an older file already in place, the check below shows that a failed build also removes
  // earlier output, rather than just writing none.
  std::ofstream(settings) << "stale output of an earlier build";
  EXPECT_EQ(run("settings " + settings.string() + " " + content.string()), 1);
  EXPECT_NE(err_.find("build.ini:14: extra file \"sub\\KZRstreaming.exe\""), std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_FALSE(fs::exists(settings.string() + ".part"));

  fs::path payload = dir_ / "payload.bin";
  // A folder inside the payload folder is enough to make the build fail.
  fs::create_directories(dir_ / "files" / "sub");
  EXPECT_EQ(run("payload " + payload.string() + " " + (dir_ / "files").string()), 1);
  EXPECT_NE(err_.find("files/sub: a payload holds plain files only"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(payload));
}

// Names that become paths in an installation must be plain file names, whoever wrote the
// resource; the shipped content passes.
TEST_F(QuilPackToolTest, SettingsWithPathsForNamesAreRefused) {
  const SettingsDocument shipped = readSettingsSource(sourceFolder() / "content");
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*spoil)(SettingsDocument&);
    const char* message;
  } cases[] = {
      {"launcher", [](SettingsDocument& d) { d.launcherName = u"..\\evil.exe"; },
       "the launcher name \"..\\evil.exe\" becomes a path"},
      {"extra file", [](SettingsDocument& d) { d.extraFiles.push_back(u"C:x.dat"); },
       "the extra file \"C:x.dat\""},
      {"environment", [](SettingsDocument& d) { d.environmentName = u"/up"; },
       "the environment name \"/up\""},
      {"product name", [](SettingsDocument& d) { d.shortcutNames[2].product = u".."; },
       "the product name \"..\""},
      {"uninstall link", [](SettingsDocument& d) { d.shortcutNames[0].uninstall = u"a\\%1"; },
       "the uninstall shortcut name \"a\\\""},
  };
  fs::path settings = dir_ / "settings.bin";
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one spoiled name from causing the next case's error.
    SettingsDocument d = shipped;
    c.spoil(d);
    // The document is written directly, without the builder, so the refusal has to come from list
    // reading the file. In the last case the name a\%1 is reported as a\, without the %1.
    Bytes bytes = writeSettingsDocument(d);
    std::ofstream(settings, std::ios::binary | std::ios::trunc)
        << std::string(bytes.begin(), bytes.end());
    EXPECT_EQ(run("list --settings " + settings.string()), 1) << c.what;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << ": " << err_;
  }
}

}  // namespace
}  // namespace quil

#endif
