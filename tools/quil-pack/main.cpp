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
//   quil-pack list --installer FILE           an installer's program, manifest, icon, signature
//                                             and both resources, read from the PE file
//   quil-pack manifest --installer FILE --id PUBLISHER.PRODUCT --url URL OUTDIR
//                                             the winget manifest of the installer FILE that
//                                             package managers download from URL
// Exit code 0 on success; 1 with a message on stderr for bad input or a malformed resource or
// program, in which case no output file is left behind; 2 for a bad command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "resources/archive/payload_source.h"
#include "resources/settings/settings_source.h"
#include "resources/source_files.h"
#include "support/errors.h"
#include "tools/quil-pack/installer_file.h"
#include "tools/quil-pack/listing.h"
#include "tools/quil-pack/package.h"
#include "tools/quil-pack/winget_manifest.h"

namespace {

namespace fs = std::filesystem;

// Writes beside the target first, so that a failure never leaves a partial or stale output.
void writeOutput(const std::string& path, const quil::Bytes& bytes) {
  std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::remove(temporary.c_str());
      throw quil::IoError(u"cannot write the output file");
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw quil::IoError(u"cannot rename the output file into place");
  }
}

int usage() {
  std::cerr
      << "usage: quil-pack payload OUT [--times FILE] FILE-OR-FOLDER... |\n"
         "       quil-pack settings OUT FOLDER |\n"
         "       quil-pack package OUT --base INSTALLER [--launcher FILE] FOLDER |\n"
         "       quil-pack list --payload FILE | --settings FILE | --installer FILE |\n"
         "       quil-pack manifest --installer FILE --id PUBLISHER.PRODUCT --url URL OUTDIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "manifest") {
    int code = quil::manifestCommand(std::vector<std::string>(args.begin() + 1, args.end()),
                                     std::cout, std::cerr);
    return code == 2 ? usage() : code;
  }
  std::string output;
  try {
    if (args.size() >= 2 && args[0] == "payload") {
      output = args[1];
      auto first = args.begin() + 2;
      std::optional<fs::path> times;
      if (args.size() >= 4 && args[2] == "--times") {
        times = args[3];
        first += 2;
      }
      writeOutput(output,
                  quil::writePayloadArchive(std::vector<fs::path>(first, args.end()), times));
      return 0;
    }
    if (args.size() == 3 && args[0] == "settings") {
      output = args[1];
      writeOutput(output, quil::writeSettingsDocument(quil::readSettingsSource(args[2])));
      return 0;
    }
    if ((args.size() == 5 || args.size() == 7) && args[0] == "package" && args[2] == "--base") {
      std::optional<fs::path> launcher;
      if (args.size() == 7) {
        if (args[4] != "--launcher") return usage();
        launcher = args[5];
      }
      quil::Bytes base = quil::readSourceFile(args[3]);
      output = args[1];
      writeOutput(output, quil::packageInstaller(base, args.back(), launcher));
      return 0;
    }
    if (args.size() == 3 && args[0] == "list" && args[1] == "--installer") {
      return quil::listInstaller(quil::readSourceFile(args[2]), std::cout, std::cerr);
    }
    if (args.size() == 3 && args[0] == "list" && args[1] == "--payload") {
      return quil::listPayload(quil::readSourceFile(args[2]), std::cout, std::cerr);
    }
    if (args.size() == 3 && args[0] == "list" && args[1] == "--settings") {
      return quil::listSettings(quil::readSourceFile(args[2]), std::cout, std::cerr);
    }
  } catch (const std::exception& error) {
    if (!output.empty()) std::remove(output.c_str());
    std::cerr << "quil-pack: " << error.what() << "\n";
    return 1;
  }
  return usage();
}
