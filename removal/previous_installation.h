// Which folder a removal empties, and how far: the folder that the product record names when it
// is an installation of this product (under any spelling), otherwise the default installation
// directory; all that an installation may leave goes only from the product's own folder, from
// any other folder only this product's files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "removal/protected_folders.h"
#include "win/file_path.h"

namespace quil::removal {

struct PreviousInstallation {
  win::FilePath directory;
  // The product's own folder under Application Data: the removal takes everything it knows
  // from it (name patterns, program folders, the fixed names) and the folder itself. Any other
  // folder may be shared with other programs.
  bool exclusive = false;
};

// Where installations of the product live.
struct InstallationPlaces {
  // The run's installation directory, from the settings.
  std::optional<win::FilePath> defaultDirectory;
  // The ordinary (not protected-mode) installation directory of the environment.
  std::optional<win::FilePath> ownDirectory;
  // The protected-mode folder, looked up when first needed (a known-folder look-up loads the
  // COM library).
  std::function<std::optional<win::FilePath>()> protectedModeDirectory;
};

// The installation in the folder a product record names (`recorded`, as the record spells it):
// the default or own directory when it is one of them under any spelling; another folder only
// when it is an installation of this product (isInstallationFolder with `moduleNames`), then by
// its final path. None when the record names no installation of this product.
std::optional<PreviousInstallation> recordedInstallation(
    const win::FilePath& recorded, const InstallationPlaces& places,
    const std::vector<std::u16string>& moduleNames, const ProtectedFolders& protectedFolders);

// The installation in the default directory; none without one.
std::optional<PreviousInstallation> defaultInstallation(const InstallationPlaces& places,
                                                        const ProtectedFolders& protectedFolders);

}  // namespace quil::removal
