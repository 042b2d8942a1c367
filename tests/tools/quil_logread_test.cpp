// The host tool quil-logread, run on a small log and strings file (host build only: the tool is
// a host program).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
struct Result {
  int status;
  std::string out;
};

// Standard error goes to `errors`.
Result run(const std::string& arguments, const std::string& errors = "/dev/null") {
  const char* source = std::getenv("QUIL_SOURCE");
  std::string command =
      std::string(source ? source : ".") + "/out/host/quil-logread " + arguments + " 2>" + errors;
  Result result{-1, ""};
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    result.status = ::pclose(pipe);
  }
  return result;
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class QuilLogreadTest : public ::testing::Test {
 protected:
  QuilLogreadTest() {
    dir_ = fs::temp_directory_path() / ("quil-logread-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "elsewhere");
    write(dir_ / "setupwinnative-1406191.strings",
          "// texts\n\"{%]KYx\" = \"Deleted \";\n\"{%]49I\" = \"prune\";\n"
          "\"{%]xBn\" = \"product entries\";\n");
    write(dir_ / "elsewhere" / "other.strings", "\"{%]KYx\" = \"Removed \";\n");
    write(dir_ / "log.txt",
          "[pinit     Main ]  @#$ Log obfuscation key win32_i386_ansi:"
          "setupwinnative-1406191.strings $#@\r\n"
          "[{%]49I    Main ]  {%]KYxlog_NORMAL_a.txt\r\n[{%]49I    Main ]  \r\n"
          "[{%]xBn    defbr]  {%]KYx{%]49I\r\n[{%]xBn    defbr]  ");
  }
  ~QuilLogreadTest() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The prefixes are padded to the texts, as the installer pads them: a short tag keeps the
// context label in its column, a long one pushes it to the right.
TEST_F(QuilLogreadTest, TranslatesWithTheStringsFileTheLogNames) {
  Result result = run(path("log.txt"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "[pinit     Main ]  @#$ Log obfuscation key win32_i386_ansi:"
            "setupwinnative-1406191.strings $#@\r\n"
            "[prune     Main ]  Deleted log_NORMAL_a.txt\r\n[prune     Main ]  \r\n"
            "[product entriesdefbr]  Deleted prune\r\n[product entriesdefbr]  ");
}

// A log the installer already wrote with the texts stays as it is.
TEST_F(QuilLogreadTest, AReadableLogStaysAsItIs) {
  const std::string readable =
      "[prune     Main ]  Deleted log_NORMAL_a.txt\r\n[product entriesdefbr]  Deleted x\r\n"
      "[prune     Main ]  ";
  write(dir_ / "readable.txt", readable);
  Result result = run(path("readable.txt"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, readable);
}

TEST_F(QuilLogreadTest, AGivenStringsFileWins) {
  Result result = run("--strings " + path("elsewhere/other.strings") + " " + path("log.txt"));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("[{%]49I    Main ]  Removed log_NORMAL_a.txt\r\n"), std::string::npos);
}

TEST_F(QuilLogreadTest, ALogCannotPointOutsideTheReadersFolders) {
  write(dir_ / "evil.txt",
        "@#$ Log obfuscation key win32_i386_ansi:elsewhere/other.strings $#@\r\n{%]KYx\r\n");
  Result result = run(path("evil.txt"));
  // The path is refused; the default name next to the log is used instead.
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("\r\nDeleted \r\n"), std::string::npos) << result.out;
}

// The reader's own messages are plain text: a skipped line of a strings file is reported with its
// position in words, never through the codes of the log's texts.
TEST_F(QuilLogreadTest, ItsOwnMessagesArePlainText) {
  write(dir_ / "short.strings",
        "\"{%]KYx\" = \"Deleted \";\nnot an entry\n\"{%]49I\" = \"prune\";\n");
  Result result =
      run("--strings " + path("short.strings") + " " + path("log.txt"), path("errors.txt"));
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("[prune     Main ]  Deleted log_NORMAL_a.txt\r\n"), std::string::npos);
  std::ifstream in(dir_ / "errors.txt", std::ios::binary);
  std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(errors,
            "quil-logread: short.strings:2: skipped a line that is neither a comment nor an "
            "entry: \"not an entry\"\n");
}

TEST_F(QuilLogreadTest, Failures) {
  write(dir_ / "bad.strings", "\"{%]KYx\" = \"a\";\n\"{%]KYxx\" = \"b\";\n");
  EXPECT_NE(run("").status, 0);
  EXPECT_NE(run(path("missing.txt")).status, 0);
  EXPECT_NE(run("--strings " + path("bad.strings") + " " + path("log.txt")).status, 0);
  EXPECT_NE(run("--strings " + path("none.strings") + " " + path("log.txt")).status, 0);
}
#endif

}  // namespace
