#include "resources/install_layout.h"

#include "support/errors.h"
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
