// quil-pack: writes and lists the installer's two resources.
//   quil-pack payload OUT [--times FILE] FILE-OR-FOLDER...
//                                             the payload archive of the given files, with the
//                                             modification times FILE gives for some of them
//   quil-pack settings OUT FOLDER             the settings resource of a build's content folder
//   quil-pack package OUT --base INSTALLER [--launcher FILE] FOLDER
//                                             a copy of the built installer INSTALLER carrying
//                                             the two resources made from the content FOLDER
//   quil-pack list --payload FILE             the records of a payload archive
//   quil-pack list --settings FILE            the fields of a settings resource
//   quil-pack list --installer FILE           an installer's program, manifest, icon, signature,
//                                             resources and both resources' fields, read from
//                                             the PE file
//   quil-pack manifest --installer FILE --id PUBLISHER.PRODUCT --url URL OUTDIR
//                                             the winget manifest of the installer FILE that
//                                             package managers download from URL
//   quil-pack --help                          this usage
// Exit code 0 on success; 1 with one line naming the file and the problem on stderr for bad
// input or a malformed resource or program, in which case an existing OUT stays as it was; 2 for
// a bad command line.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "payload/archive/payload_source.h"
#include "payload/settings/settings_source.h"
#include "payload/source_files.h"
#include "support/errors.h"
#include "tools/quil-pack/installer_file.h"
#include "tools/quil-pack/listing.h"
#include "tools/quil-pack/output_file.h"
#include "tools/quil-pack/package.h"
#include "tools/quil-pack/winget_manifest.h"

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr const char* kUsage =
    "usage: quil-pack payload OUT [--times FILE] FILE-OR-FOLDER... |\n"
    "       quil-pack settings OUT FOLDER |\n"
    "       quil-pack package OUT --base INSTALLER [--launcher FILE] FOLDER |\n"
    "       quil-pack list --payload FILE | --settings FILE | --installer FILE |\n"
    "       quil-pack manifest --installer FILE --id PUBLISHER.PRODUCT --url URL OUTDIR |\n"
    "       quil-pack --help\n";

// A command line that fits no command: exit code 2 with the usage.
struct BadCommandLine {};

int payload(const Arguments& args) {
  if (args.size() < 2) throw BadCommandLine{};
  auto first = args.begin() + 1;
  std::optional<fs::path> times;
  if (args.size() >= 3 && args[1] == "--times") {
    if (args.size() < 4) throw BadCommandLine{};
    times = args[2];
    first += 2;
  }
  const fs::path output = args[0];
  quil::checkOutputPath(output);
  quil::writeOutputFile(
      output,
      quil::payload::archive::writePayloadArchive(std::vector<fs::path>(first, args.end()), times),
      quil::OutputMode::kData);
  return 0;
}

int settings(const Arguments& args) {
  if (args.size() != 2) throw BadCommandLine{};
  const fs::path output = args[0];
  quil::checkOutputPath(output);
  quil::writeOutputFile(output,
                        quil::payload::settings::writeSettingsDocument(
                            quil::payload::settings::readSettingsSource(args[1])),
                        quil::OutputMode::kData);
  return 0;
}

int package(const Arguments& args) {
  if ((args.size() != 4 && args.size() != 6) || args[1] != "--base") throw BadCommandLine{};
  std::optional<fs::path> launcher;
  if (args.size() == 6) {
    if (args[3] != "--launcher") throw BadCommandLine{};
    launcher = args[4];
  }
  const fs::path output = args[0], base = args[2];
  quil::checkOutputPath(output);
  quil::Bytes packaged = quil::packageInstaller(
      quil::payload::readSourceFile(base, quil::payload::kMaxProgramFileBytes),
      quil::payload::pathText(base), args.back(), launcher);
  quil::writeOutputFile(output, packaged, quil::OutputMode::kProgram);
  return 0;
}

int listing(const Arguments& args) {
  const fs::path file = args[1];
  if (args[0] == "--installer") {
    return quil::listInstaller(
        quil::payload::readSourceFile(file, quil::payload::kMaxProgramFileBytes),
        quil::payload::pathText(file), std::cout, std::cerr);
  }
  if (args[0] == "--payload") {
    return quil::listPayload(quil::payload::readSourceFile(file), quil::payload::pathText(file),
                             std::cout, std::cerr);
  }
  if (args[0] == "--settings") {
    return quil::listSettings(quil::payload::readSourceFile(file), quil::payload::pathText(file),
                              std::cout, std::cerr);
  }
  throw BadCommandLine{};
}

int list(const Arguments& args) {
  if (args.size() != 2) throw BadCommandLine{};
  int status = listing(args);
  if (!std::cout.flush()) {
    std::cerr << "quil-pack: the listing could not be written to standard output\n";
    return 1;
  }
  return status;
}

int manifest(const Arguments& args) {
  int status = quil::manifestCommand(args, std::cout, std::cerr);
  if (status == 2) throw BadCommandLine{};
  return status;
}

struct Command {
  const char* name;
  int (*run)(const Arguments& args);
};

constexpr Command kCommands[] = {
    {"payload", payload}, {"settings", settings}, {"package", package},
    {"list", list},       {"manifest", manifest},
};

}  // namespace

int main(int argc, char** argv) {
  Arguments args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return std::cout.flush() ? 0 : 1;
  }
  try {
    for (const Command& command : kCommands) {
      if (!args.empty() && args[0] == command.name) {
        return command.run(Arguments(args.begin() + 1, args.end()));
      }
    }
  } catch (const BadCommandLine&) {
  } catch (const quil::Error& error) {
    std::cerr << "quil-pack: " << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "quil-pack: " << error.what() << "\n";
    return 1;
  }
  std::cerr << kUsage;
  return 2;
}
