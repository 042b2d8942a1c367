// The quil-xml host tool, run as a process on files written by the test (host build only).
#if !defined(_WIN32) && defined(QUIL_HOST_DIR)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quil {
namespace {

namespace fs = std::filesystem;

// The outcome of one run. `exitCode` is -1 when the process did not exit by itself, for example
// when a signal ended it, so it equals no code the tests expect.
struct ToolResult {
  int exitCode;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class QuilXmlToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("quil-xml-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Both streams go to files in `dir_` that each run overwrites; the result holds copies, so an
  // earlier one stays valid after the next run. The shell splits `arguments` at spaces.
  ToolResult run(const std::string& arguments) {
    std::string command = std::string(QUIL_HOST_DIR) + "/quil-xml " + arguments + " >" +
                          (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    int status = std::system(command.c_str());
    return ToolResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "out"),
                      slurp(dir_ / "err")};
  }

  fs::path dir_;
};

TEST_F(QuilXmlToolTest, PrintsTheCompactForm) {
  fs::path file =
      write("ok.xml", "<?xml version='1.0'?>\n<e y=\"2\" x='1'>\n  <c>\xC3\xA9</c>\n</e>\n");
  ToolResult r = run(file.string());
  EXPECT_EQ(r.exitCode, 0);
  // Attributes keep their order and lose their quotes, the white space between elements goes, and
  // end tags lose their names.
  EXPECT_EQ(r.out, "<e y=2 x=1><c>\xC3\xA9</></>\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(QuilXmlToolTest, ReadsUtf16) {
  // The length is given because the text holds zero bytes: a 2-byte order mark and four 2-byte
  // units make 10.
  fs::path file = write("wide.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10));
  ToolResult r = run(file.string());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "<a/>\n");
}

TEST_F(QuilXmlToolTest, FormatErrorWithPosition) {
  fs::path file = write("bad.xml", "<a>\n<b>\n</a>\n");
  ToolResult r = run(file.string());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file.string() + ":3: Expected </b>, not </a>\n");
}

TEST_F(QuilXmlToolTest, MissingFileAndMisuse) {
  ToolResult missing = run((dir_ / "none.xml").string());
  // Exit code 2 sets an unreadable file and a missing argument apart from malformed XML, which
  // gives 1.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find(": cannot be read"), std::string::npos);
  EXPECT_EQ(run("").exitCode, 2);
}

}  // namespace
}  // namespace quil

#endif
