#include "app/remove_installation.h"

#include "resources/install_layout.h"
#include "resources/removal.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "win/browser_registrations.h"
#include "win/product_record.h"
#include "win/shell_folders.h"
#include "win/uninstall_entry.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"prem";
constexpr std::u16string_view kRegistryTag = u"{%]xBn";

std::u16string linkName(std::u16string_view name) { return std::u16string(name) + u".lnk"; }

// The shortcuts of every language: an installation in another language made other names.
void removeShortcuts(resources::DeferredDeletions& deferred,
                     const std::vector<ShortcutNameRecord>& shortcutNames,
                     const win::UserContext& userContext) {
  std::optional<std::u16string> programs =
      win::shellFolderPath(win::kFolderPrograms, userContext.userToken);
  std::optional<std::u16string> desktop =
      win::shellFolderPath(win::kFolderDesktop, userContext.userToken);
  auto folderText = [](const std::optional<std::u16string>& folder) {
    return folder ? inQuotes(*folder) : std::u16string(u"(unknown)");
  };
  log(u"{%]fl3" + folderText(programs) + u"{%]fl4" + folderText(desktop), kLogInfo, kTag);
  for (const ShortcutNameRecord& names : shortcutNames) {
    if (programs) {
      std::optional<win::FilePath> folder =
          resources::resolveInside(win::FilePath(*programs), names.product);
      if (folder) {
        for (const std::u16string* name : {&names.product, &names.licence, &names.uninstall}) {
          if (auto link = resources::resolveInside(*folder, linkName(*name)))
            resources::removeFile(deferred, *link);
        }
        resources::removeFolder(deferred, *folder);
      }
    }
    if (desktop) {
      if (auto link = resources::resolveInside(win::FilePath(*desktop), linkName(names.product)))
        resources::removeFile(deferred, *link);
    }
  }
}

// The temporary folder, then its parent (the product folder) and that one's parent ("Quillavon"
// in Local Application Data); a folder that still holds something is scheduled.
void removeProductTempFolder(resources::DeferredDeletions& deferred,
                             std::u16string_view environmentName,
                             const win::UserContext& userContext) {
  std::optional<win::FilePath> temp = resources::productTempFolder(userContext, environmentName);
  if (!temp) {
    log(u"{%]fl6", kLogInfo, kTag);
    return;
  }
  log(u"{%]fl5" + inQuotes(temp->toString()), kLogInfo, kTag);
  resources::removeTempFiles(deferred, *temp);
  resources::removeFolder(deferred, *temp);
  std::optional<win::FilePath> productFolder = temp->parent();
  if (!productFolder) return;
  resources::removeFolder(deferred, *productFolder);
  if (std::optional<win::FilePath> quillavonFolder = productFolder->parent())
    resources::removeFolder(deferred, *quillavonFolder);
}

// The control (per user and, as far as the rights allow, for the machine), the pre-approval, the
// Mozilla plug-in and the URL protocol, then the elevation policy.
void removeBrowserIntegration(resources::DeferredDeletions& deferred,
                              std::u16string_view environmentName,
                              const win::UserContext& userContext) {
  log(u"{%]fl7", kLogInfo, kTag);
  win::removeControl(environmentName, userContext.root);
  win::removeControl(environmentName, HKEY_LOCAL_MACHINE);
  win::removePreApproval(environmentName);
  win::removeMozillaPlugin(environmentName, [&deferred](const win::FilePath& file) {
    resources::removeFile(deferred, file);
  });
  win::removeUrlProtocol(userContext.root, environmentName);
  try {
    win::removeElevationPolicy(userContext.root);
  } catch (const IoError& error) {
    log(u"{%]Svo" + error.message(), kLogInfo, kRegistryTag);
  }
}

// The product key with its record, the autostart value and the Add/Remove Programs entry.
void removeRegistryEntries(std::u16string_view environmentName,
                           const win::UserContext& userContext) {
  log(u"{%]ixv", kLogInfo, kRegistryTag);
  try {
    win::removeProductKey(environmentName, userContext.root);
  } catch (const IoError& error) {
    log(u"{%]14j" + error.message(), kLogInfo, kRegistryTag);
  }
  win::removeAutostart(environmentName);
  win::removeUninstallEntry(userContext.root, environmentName);
}

}  // namespace

resources::DeferredDeletions removeInstallation(const InstallationToRemove& installation) {
  resources::DeferredDeletions deferred;
  deferred.protectedFolders = installation.protectedFolders;
  const std::optional<win::FilePath>& directory = installation.directory;
  if (!directory) {
    log(u"{%]fl2", kLogInfo, kTag);
  } else if (directory == installation.protectedModeDirectory) {
    log(u"{%]fl1" + inQuotes(directory->toString()), kLogInfo, kTag);
    resources::removeProductFiles(*directory, deferred, installation.environmentName,
                                  installation.extraFiles, installation.productFileNames);
  } else {
    log(u"{%]fl1" + inQuotes(directory->toString()), kLogInfo, kTag);
    resources::removeInstalledFiles(*directory, deferred, installation.environmentName,
                                    installation.extraFiles, installation.launcherNames);
  }
  removeShortcuts(deferred, installation.shortcutNames, installation.userContext);
  removeBrowserIntegration(deferred, installation.environmentName, installation.userContext);
  removeRegistryEntries(installation.environmentName, installation.userContext);
  removeProductTempFolder(deferred, installation.environmentName, installation.userContext);
  return deferred;
}

}  // namespace quil
