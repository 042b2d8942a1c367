#include "removal/previous_installation.h"

#include "removal/install_layout.h"
#include "win/file_identity.h"
#include "win/final_path.h"

namespace quil::removal {
namespace {

// Only the product's own folder, where it is a real folder of no one else, is the product's
// alone.
PreviousInstallation installationIn(const win::FilePath& directory,
                                    const InstallationPlaces& places,
                                    const ProtectedFolders& protectedFolders) {
  bool own = places.ownDirectory && win::isSameFile(directory, *places.ownDirectory);
  if (own && directory.exists()) {
    own = win::isRealFolder(directory) && !protectedFolders.covers(directory);
    if (own) {
      std::optional<win::FilePath> lowFolder =
          places.protectedModeDirectory ? places.protectedModeDirectory() : std::nullopt;
      own = !lowFolder || !win::isSameFile(directory, *lowFolder);
    }
  }
  return PreviousInstallation{directory, own};
}

}  // namespace

std::optional<PreviousInstallation> recordedInstallation(
    const win::FilePath& recorded, const InstallationPlaces& places,
    const std::vector<std::u16string>& moduleNames, const ProtectedFolders& protectedFolders) {
  for (const std::optional<win::FilePath>& place : {places.defaultDirectory, places.ownDirectory}) {
    if (place && win::isSameFile(recorded, *place))
      return installationIn(*place, places, protectedFolders);
  }
  // A folder that does not exist holds no installation, and looking it up costs nothing more.
  if (!recorded.isDirectory()) return std::nullopt;
  std::optional<win::FilePath> lowFolder =
      places.protectedModeDirectory ? places.protectedModeDirectory() : std::nullopt;
  if (!isInstallationFolder(recorded, moduleNames, protectedFolders, lowFolder))
    return std::nullopt;
  // One spelling from here on, as Windows resolves the folder.
  std::optional<std::u16string> final = win::finalPathOf(recorded);
  win::FilePath directory(final ? *final : recorded.fullPath());
  return installationIn(directory, places, protectedFolders);
}

std::optional<PreviousInstallation> defaultInstallation(const InstallationPlaces& places,
                                                        const ProtectedFolders& protectedFolders) {
  if (!places.defaultDirectory) return std::nullopt;
  return installationIn(*places.defaultDirectory, places, protectedFolders);
}

}  // namespace quil::removal
