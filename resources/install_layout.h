// Where an installation lives: the installation directory and the product's temporary folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/protected_folders.h"
#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

// "Quillavon Streaming Services" + environment name.
std::u16string productName(std::u16string_view environmentName);

// An ordinary run: Application Data + "\Quillavon\" + product name; none when Application Data
// cannot be determined. A protected-mode run: the user's LocalLow folder itself; when it cannot
// be determined the run fails with an IoError.
std::optional<win::FilePath> installDirectory(bool protectedModeInstall,
                                              const win::UserContext& userContext,
                                              std::u16string_view environmentName);

// The protected-mode installation directory, the user's LocalLow folder, without creating it;
// none when Windows has no such folder. Other programs keep their files there too.
std::optional<win::FilePath> protectedModeDirectory(const win::UserContext& userContext);

// Whether a folder that a product record names may be removed as an installation of this
// product: a full local path (a drive letter and no "..") of an existing folder that holds a
// launcher named in `launcherNames` or a module description, and no protected folder unless it
// is `protectedModeFolder`.
bool isInstallationFolder(const win::FilePath& folder,
                          const std::vector<std::u16string>& launcherNames,
                          const ProtectedFolders& protectedFolders,
                          const std::optional<win::FilePath>& protectedModeFolder);

// Local Application Data + "\Quillavon\" + product name + "\Temp"; none when Local Application
// Data cannot be determined.
std::optional<win::FilePath> productTempFolder(const win::UserContext& userContext,
                                               std::u16string_view environmentName);

}  // namespace quil::resources
