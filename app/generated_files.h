// The files an installation writes besides the payload: the accepted licence as "eula.rtf" and,
// for an internal build, the group file that tells the client its environment name.
#pragma once

#include <string_view>

#include "payload/archive/generated_names.h"
#include "support/quil_buffer.h"

namespace quil::app {

// An in-memory payload archive of the generated files, both without a time of their own:
// "eula.rtf" holds `licenceText` as UTF-8; "quillauncher-global.txt" (only when the environment
// name is not empty) holds a byte-order mark, "group:", the environment name and CR LF.
QuilBuffer generatedArchive(std::u16string_view licenceText, std::u16string_view environmentName);

}  // namespace quil::app
