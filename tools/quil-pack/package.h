// `quil-pack package`: a branded installer made from a content folder and a built installer,
// without a compiler. Both resources are written by the same writers as the build's and must
// pass the same checks as `list`; they replace the built installer's two resources, and every
// other resource (icon, manifest) stays.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "support/quil_buffer.h"

namespace quil {

// The installer for `content` (laid out like content/: build.ini, languages.txt, texts/,
// licences.txt, licences/, payload/ and optionally payload-times.txt), made from the installer
// `base`. `launcher`, when given, joins the payload if the payload folder holds no file of the
// launcher's name and `launcher` carries that name. A payload without the launcher named in
// build.ini is a FormatError, like every other mistake of the folder; what `list --installer`
// refuses in `base`, or what cannot be rewritten soundly, is a FormatError naming `baseName`.
Bytes packageInstaller(const Bytes& base, std::u16string_view baseName,
                       const std::filesystem::path& content,
                       const std::optional<std::filesystem::path>& launcher);

}  // namespace quil
