/*
 * Derives the folders an installation uses from the user's token and the environment name, and
 * judges whether a given folder looks like such an installation. The ordinary installation
 * directory and the temporary folder share the same two-level tail below different shell folders.
 * A failed look-up gives none, except for a protected-mode installation, which has no other place
 * to go and raises an IoError.
 */
#include "resources/install_layout.h"

#include "resources/archive/module_names.h"
#include "support/errors.h"
#include "support/path_syntax.h"
#include "win/product_record.h"
#include "win/shell_folders.h"

namespace quil::resources {

std::u16string productName(std::u16string_view environmentName) {
  return win::productName(environmentName);
}

std::optional<win::FilePath> installDirectory(bool protectedModeInstall,
                                              const win::UserContext& userContext,
                                              std::u16string_view environmentName) {
  if (protectedModeInstall) {
    // The create flag lets Windows make a missing LocalLow folder; protectedModeDirectory passes
    // 0, so merely asking leaves the disk unchanged.
    std::optional<std::u16string> lowFolder = win::knownFolderPath(
        win::kFolderIdLocalAppDataLow, win::kKnownFolderCreate, userContext.userToken);
    if (!lowFolder) throw IoError(u"Could not determine the LocalAppDataLow folder");
    return win::FilePath(*lowFolder);
  }
  std::optional<std::u16string> appData =
      win::shellFolderPath(win::kFolderAppData, userContext.userToken);
  if (!appData) return std::nullopt;
  return win::FilePath(win::FilePath(win::FilePath(*appData), u"Quillavon"),
                       productName(environmentName));
}

std::optional<win::FilePath> protectedModeDirectory(const win::UserContext& userContext) {
  try {
    std::optional<std::u16string> lowFolder =
        win::knownFolderPath(win::kFolderIdLocalAppDataLow, 0, userContext.userToken);
    if (lowFolder) return win::FilePath(*lowFolder);
  } catch (const IoError&) {
  }
  return std::nullopt;
}

bool isInstallationFolder(const win::FilePath& folder,
                          const std::vector<std::u16string>& launcherNames,
                          const ProtectedFolders& protectedFolders,
                          const std::optional<win::FilePath>& protectedModeFolder) {
  // "C:\" has three characters with the colon second. The two-character prefix of a share, "\\",
  // already fails the size test.
  if (folder.prefix().size() != 3 || folder.prefix()[1] != u':') return false;
  if (!folder.isDirectory()) return false;
  // An empty optional equals no folder, so without a protected-mode folder the protection check
  // applies to whatever folder is given.
  if (folder != protectedModeFolder && protectedFolders.covers(folder)) return false;
  for (const std::u16string& name : launcherNames) {
    win::FilePath launcher(folder, name);
    // The plain-name test keeps a launcher name with a path in it from vouching for this folder by
    // a file that lies elsewhere.
    if (isPlainFileName(name) && launcher.exists() && !launcher.isDirectory()) return true;
  }
  for (const std::u16string& name : folder.listNames()) {
    if (isModuleDescription(name) && !win::FilePath(folder, name).isDirectory()) return true;
  }
  return false;
}

std::optional<win::FilePath> productTempFolder(const win::UserContext& userContext,
                                               std::u16string_view environmentName) {
  std::optional<std::u16string> localAppData =
      win::shellFolderPath(win::kFolderLocalAppData, userContext.userToken);
  if (!localAppData) return std::nullopt;
  win::FilePath product(win::FilePath(win::FilePath(*localAppData), u"Quillavon"),
                        productName(environmentName));
  return win::FilePath(product, u"Temp");
}

}  // namespace quil::resources
