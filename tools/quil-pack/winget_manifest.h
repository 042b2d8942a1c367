// `quil-pack manifest`: the three files of a winget manifest (schema 1.6.0) for an installer of
// ours: the version file, the installer file and the default locale file, named as the winget
// package repository names them, written from what the installer file itself carries.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/quil_buffer.h"

namespace quil {

struct ManifestRequest {
  std::string packageId;     // "Publisher.Product" as the package repository knows it
  std::string installerUrl;  // where package managers download the installer
};

struct ManifestFile {
  std::string name;  // "<id>.yaml", "<id>.installer.yaml", "<id>.locale.en-US.yaml"
  std::string text;  // UTF-8
};

// The manifest of the installer `file` (its bytes): refused with a FormatError, in one plain
// sentence, for a package id or address the format does not allow, and for whatever
// `list --installer` refuses, an installer without a version resource or without English texts.
std::vector<ManifestFile> wingetManifest(const Bytes& file, const ManifestRequest& request,
                                         std::ostream& notes);

// The command: quil-pack manifest --installer FILE.exe --id PUBLISHER.PRODUCT --url URL OUTDIR
// (`arguments` after "manifest"). OUTDIR must not exist or be an empty folder; it appears only
// once all three files are written. 0 when written, 1 refused (the reason on `errors`), 2 for a
// bad command line.
int manifestCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& errors);

}  // namespace quil
