// An installer executable read on the build host: its two resources straight from the PE file,
// and the listing of `quil-pack list --installer`.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "support/quil_buffer.h"
#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"

namespace quil {

inline constexpr std::uint16_t kPayloadResource = 10700;
inline constexpr std::uint16_t kSettingsResource = 10800;

// The program with its resources. FormatError when the file is no PE32 program, is truncated,
// or lacks one of the language-neutral RT_RCDATA resources 10700 and 10800 ("not an installer of
// ours: ...").
struct InstallerFile {
  pe::PeImage image;
  std::vector<pe::PeResource> resources;

  explicit InstallerFile(Bytes file);
  const pe::PeResource& payload() const;
  const pe::PeResource& settings() const;
};

// Lists the program (kind, manifest's execution level, icon, signature), every resource with its
// file offset and size, and both resources as `list --payload` and `list --settings` do; nothing
// is written unless everything passes its checks, else the Error of the first that fails.
void writeInstallerListing(const Bytes& file, std::ostream& out);

// `writeInstallerListing` as the command: 0 when everything passes its checks; otherwise 1 after
// writing `name` and the reason to `errors`.
int listInstaller(const Bytes& file, std::u16string_view name, std::ostream& out,
                  std::ostream& errors);

}  // namespace quil
