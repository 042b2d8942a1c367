// Every host tool answers --help with its usage on standard output and exit code 0, and a bad
// command line with the usage on standard error and a non-zero exit code (host build only).
#if !defined(_WIN32) && defined(QUIL_HOST_DIR)

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ToolUsageTest, HelpPrintsTheUsageAndSucceeds) {
  const fs::path dir = fs::temp_directory_path() / ("quil-usage-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const struct {
    const char* tool;
    const char* usage;
    int misuse;  // the exit code of a bad command line
  } tools[] = {
      {"quil-pack", "usage: quil-pack payload OUT", 2},
      {"quil-xml", "usage: quil-xml FILE", 2},
      {"quil-logread", "usage: quil-logread [--strings FILE] LOGFILE", 1},
  };
  for (const auto& t : tools) {
    for (const char* help : {"--help", "-h"}) {
      std::string command = std::string(QUIL_HOST_DIR) + "/" + t.tool + " " + help + " >" +
                            (dir / "out").string() + " 2>" + (dir / "err").string();
      int status = std::system(command.c_str());
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << t.tool << " " << help;
      EXPECT_TRUE(slurp(dir / "out").starts_with(t.usage)) << t.tool << ": " << slurp(dir / "out");
      EXPECT_EQ(slurp(dir / "err"), "") << t.tool;
    }
    std::string command = std::string(QUIL_HOST_DIR) + "/" + t.tool + " --no-such-option >" +
                          (dir / "out").string() + " 2>" + (dir / "err").string();
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == t.misuse) << t.tool;
    EXPECT_TRUE(slurp(dir / "err").starts_with(t.usage)) << t.tool << ": " << slurp(dir / "err");
    EXPECT_EQ(slurp(dir / "out"), "") << t.tool;
  }
  fs::remove_all(dir);
}

}  // namespace

#endif
