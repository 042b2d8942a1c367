// The names of the files an installation writes itself besides the payload, into the same
// folder: a payload file of one of these names would be replaced, so the payload builder refuses
// them.
#pragma once

#include <string_view>

namespace quil::payload::archive {

// The accepted licence (RTF).
inline constexpr std::u16string_view kLicenceFileName = u"eula.rtf";
// The group file, which tells the client its environment name (internal builds only).
inline constexpr std::u16string_view kGroupFileName = u"quillauncher-global.txt";

struct GeneratedFileName {
  std::u16string_view name;
  std::u16string_view role;
};
inline constexpr GeneratedFileName kGeneratedFileNames[] = {
    {kLicenceFileName, u"the accepted licence"},
    {kGroupFileName, u"the group file with the environment name"},
};

}  // namespace quil::payload::archive
