#include "app/remove_installation.h"

#include <algorithm>

#include "app/generated_files.h"
#include "resources/earlier_shortcuts.h"
#include "resources/install_layout.h"
#include "resources/removal.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/browser_registrations.h"
#include "win/product_record.h"
#include "win/shell_folders.h"
#include "win/uninstall_entry.h"

namespace quil {
namespace {

constexpr std::u16string_view kTag = u"prem";
constexpr std::u16string_view kRegistryTag = msg::registryEntriesTag;

std::u16string linkName(std::u16string_view name) { return std::u16string(name) + u".lnk"; }

// Every step below first asks Windows whether what it removes is there at all (one folder or key
// looked at, no error made) and does its work, with its records, only for what it finds: a
// removal where no installation was leaves its step records only.

// The shortcuts of every language: an installation in another language made other names. Each
// link and folder is taken once, however many languages share its name, and the folders after
// every link, so that a folder is judged once it can be empty. Then the links an earlier version
// made without the environment name that lead into the installation (found before its files
// went).
void removeShortcuts(resources::DeferredDeletions& deferred,
                     const std::vector<ShortcutNameRecord>& shortcutNames,
                     const resources::EarlierShortcuts& earlier,
                     const std::optional<std::u16string>& programs,
                     const std::optional<std::u16string>& desktop) {
  auto folderText = [](const std::optional<std::u16string>& folder) {
    return folder ? inQuotes(*folder) : std::u16string(u"(unknown)");
  };
  log(msg::removingShortcutsFromPrograms + folderText(programs) +
          msg::removingShortcutsFromDesktop + folderText(desktop),
      kLogInfo, kTag);
  std::vector<win::FilePath> done;
  auto once = [&done](const win::FilePath& path) {
    if (std::find(done.begin(), done.end(), path) != done.end()) return false;
    done.push_back(path);
    return true;
  };
  // Most languages share the product's name: a folder found missing is not asked again.
  std::vector<win::FilePath> missing;
  auto isThere = [&missing](const win::FilePath& path) {
    if (std::find(missing.begin(), missing.end(), path) != missing.end()) return false;
    if (!path.isMissing()) return true;
    missing.push_back(path);
    return false;
  };
  std::vector<win::FilePath> folders;
  for (const ShortcutNameRecord& names : shortcutNames) {
    if (programs) {
      std::optional<win::FilePath> folder =
          resources::resolveInside(win::FilePath(*programs), names.product);
      if (folder && isThere(*folder)) {
        for (const std::u16string* name : {&names.product, &names.licence, &names.uninstall}) {
          if (auto link = resources::resolveInside(*folder, linkName(*name)); link && once(*link))
            resources::removeFile(deferred, *link);
        }
        if (once(*folder)) folders.push_back(*folder);
      }
    }
    if (desktop) {
      if (auto link = resources::resolveInside(win::FilePath(*desktop), linkName(names.product));
          link && once(*link) && !link->isMissing())
        resources::removeFile(deferred, *link);
    }
  }
  for (const win::FilePath& folder : folders) resources::removeFolder(deferred, folder);
  for (const win::FilePath& link : earlier.links) resources::removeFile(deferred, link);
  for (const win::FilePath& folder : earlier.folders)
    resources::removeEmptyFolder(deferred, folder);
}

// The temporary folder, then its parent (the product folder) and that one's parent ("Quillavon"
// in Local Application Data); a folder that still holds something is scheduled.
void removeProductTempFolder(resources::DeferredDeletions& deferred,
                             std::u16string_view environmentName,
                             const win::UserContext& userContext) {
  std::optional<win::FilePath> temp = resources::productTempFolder(userContext, environmentName);
  if (!temp) {
    log(msg::noProductTempFolder, kLogInfo, kTag);
    return;
  }
  log(msg::removingProductTempFolder + inQuotes(temp->toString()), kLogInfo, kTag);
  if (!temp->isMissing()) {
    resources::removeTempFiles(deferred, *temp);
    resources::removeFolder(deferred, *temp);
  }
  std::optional<win::FilePath> productFolder = temp->parent();
  if (!productFolder) return;
  if (!productFolder->isMissing()) resources::removeFolder(deferred, *productFolder);
  std::optional<win::FilePath> quillavonFolder = productFolder->parent();
  if (quillavonFolder && !quillavonFolder->isMissing())
    resources::removeFolder(deferred, *quillavonFolder);
}

// The control (per user and, as far as the rights allow, for the machine), the pre-approval, the
// Mozilla plug-in and the URL protocol, then the elevation policy.
void removeBrowserIntegration(resources::DeferredDeletions& deferred,
                              std::u16string_view environmentName,
                              const win::UserContext& userContext) {
  log(msg::removingBrowserAndRegistryEntries, kLogInfo, kTag);
  // The registration trees look for themselves whether they are there.
  win::removeControl(environmentName, userContext.root);
  win::removeControl(environmentName, HKEY_LOCAL_MACHINE);
  if (!win::keyIsMissing(HKEY_LOCAL_MACHINE, win::preApprovalPath(environmentName)))
    win::removePreApproval(environmentName);
  win::removeMozillaPlugin(environmentName, [&deferred](const win::FilePath& file) {
    if (!file.isMissing()) resources::removeFile(deferred, file);
  });
  win::removeUrlProtocol(userContext.root, environmentName);
  if (win::keyIsMissing(userContext.root, win::kElevationPolicyPath)) return;
  try {
    win::removeElevationPolicy(userContext.root);
  } catch (const IoError& error) {
    log(msg::elevationPolicyNotRemoved + error.message(), kLogInfo, kRegistryTag);
  }
}

// The product key with its record, the autostart value and the Add/Remove Programs entry.
void removeRegistryEntries(std::u16string_view environmentName,
                           const win::UserContext& userContext) {
  log(msg::removingProductEntries, kLogInfo, kRegistryTag);
  if (!win::keyIsMissing(userContext.root, win::productKeyPath(environmentName))) {
    try {
      win::removeProductKey(environmentName, userContext.root);
    } catch (const IoError& error) {
      log(msg::productKeyNotRemoved + error.message(), kLogInfo, kRegistryTag);
    }
  }
  const std::u16string product = win::productName(environmentName);
  if (!win::keyIsMissing(HKEY_CURRENT_USER, win::kAutostartKeyPath, product))
    win::removeAutostart(environmentName);
  if (!win::keyIsMissing(userContext.root,
                         std::u16string(win::kUninstallKeyPath) + u"\\" + product))
    win::removeUninstallEntry(userContext.root, environmentName);
}

}  // namespace

resources::DeferredDeletions removeInstallation(const InstallationToRemove& installation) {
  resources::DeferredDeletions deferred;
  deferred.protectedFolders = installation.protectedFolders;
  const std::optional<resources::PreviousInstallation>& previous = installation.previous;
  const win::UserContext& userContext = installation.userContext;
  std::optional<std::u16string> programs =
      win::shellFolderPath(win::kFolderPrograms, userContext.userToken);
  std::optional<std::u16string> desktop =
      win::shellFolderPath(win::kFolderDesktop, userContext.userToken);
  resources::EarlierShortcuts earlier;
  if (!previous) {
    log(msg::noPreviousInstallDir, kLogInfo, kTag);
  } else {
    if (!installation.earlierShortcutNames.empty()) {
      std::vector<win::FilePath> targets;
      for (const std::u16string& name : installation.launcherNames) {
        if (auto target = resources::resolveInside(previous->directory, name))
          targets.push_back(*target);
      }
      targets.emplace_back(previous->directory, kLicenceFileName);
      auto folderPath = [](const std::optional<std::u16string>& text) {
        return text ? std::optional<win::FilePath>(win::FilePath(*text)) : std::nullopt;
      };
      earlier = resources::findEarlierShortcuts(installation.earlierShortcutNames,
                                                folderPath(programs), folderPath(desktop), targets);
    }
    log(msg::removingInstalledFiles + inQuotes(previous->directory.toString()), kLogInfo, kTag);
    if (previous->exclusive) {
      // Everything the removal of installed files deletes lies inside the directory.
      if (previous->directory.isMissing()) {
        log(msg::noFolderToRemove + inQuotes(previous->directory.toString()), kLogInfo, kTag);
      } else {
        resources::removeInstalledFiles(previous->directory, deferred, installation.environmentName,
                                        installation.extraFiles, installation.launcherNames);
      }
    } else {
      resources::removeProductFiles(previous->directory, deferred, installation.moduleNames,
                                    installation.productFileNames);
    }
  }
  removeShortcuts(deferred, installation.shortcutNames, earlier, programs, desktop);
  removeBrowserIntegration(deferred, installation.environmentName, userContext);
  removeRegistryEntries(installation.environmentName, userContext);
  removeProductTempFolder(deferred, installation.environmentName, userContext);
  return deferred;
}

}  // namespace quil
