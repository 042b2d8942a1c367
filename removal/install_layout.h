// Where an installation lives: the installation directory and the product's temporary folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "footprint/user_context.h"
#include "payload/settings/settings_resource.h"
#include "removal/protected_folders.h"
#include "win/file_path.h"

namespace quil::removal {

// "Quillavon Streaming Services" + environment name.
std::u16string productName(std::u16string_view environmentName);

// An ordinary run: Application Data + "\Quillavon\" + product name; none when Application Data
// cannot be determined. A protected-mode run: the user's LocalLow folder itself; when it cannot
// be determined the run fails with an IoError.
std::optional<win::FilePath> installDirectory(bool protectedModeInstall,
                                              const footprint::UserContext& userContext,
                                              std::u16string_view environmentName);

// The protected-mode installation directory, the user's LocalLow folder, without creating it;
// none when Windows has no such folder. Other programs keep their files there too.
std::optional<win::FilePath> protectedModeDirectory(const footprint::UserContext& userContext);

// The module names of the payload's module descriptions ("kvt" for "kvt-1401100-0-module.xml"),
// lower-cased, each once: what an installation of this product holds and no other folder does.
std::vector<std::u16string> payloadModuleNames(const std::vector<std::u16string>& payloadNames);

// Whether a folder holds a description of one of the modules `moduleNames`: a file in it (no
// link to elsewhere) named by the module naming ("kvt-1401000-0-module.xml" for "kvt", of any
// version) that parses as a `module` element.
bool holdsModuleDescription(const win::FilePath& folder,
                            const std::vector<std::u16string>& moduleNames);

// Whether a folder that a product record names may be removed as an installation of this
// product: a full path (a drive root or a share) of an existing folder that is no link, no
// protected folder unless it is `protectedModeFolder` (under any spelling), and that holds a
// description of one of the payload's modules. Nothing else the folder holds counts, nor
// anything the record says besides the folder.
bool isInstallationFolder(const win::FilePath& folder,
                          const std::vector<std::u16string>& moduleNames,
                          const ProtectedFolders& protectedFolders,
                          const std::optional<win::FilePath>& protectedModeFolder);

// Local Application Data + "\Quillavon\" + product name + "\Temp"; none when Local Application
// Data cannot be determined.
std::optional<win::FilePath> productTempFolder(const footprint::UserContext& userContext,
                                               std::u16string_view environmentName);

// The installation directory of a run with these settings (`installDirectory`), logged; none
// when Application Data cannot be determined.
std::optional<win::FilePath> runInstallDirectory(
    const payload::settings::SettingsResource& settings, bool protectedModeInstall,
    const footprint::UserContext& userContext);

}  // namespace quil::removal
