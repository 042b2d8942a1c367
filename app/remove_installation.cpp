#include "app/remove_installation.h"

#include <algorithm>

#include "app/generated_files.h"
#include "footprint/browser_registrations.h"
#include "footprint/product_record.h"
#include "footprint/uninstall_entry.h"
#include "removal/earlier_shortcuts.h"
#include "removal/install_layout.h"
#include "removal/removal.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/shell_folders.h"

namespace quil::app {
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
void removeShortcuts(removal::DeferredDeletions& deferred,
                     const std::vector<payload::settings::ShortcutNameRecord>& shortcutNames,
                     const removal::EarlierShortcuts& earlier,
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
  for (const payload::settings::ShortcutNameRecord& names : shortcutNames) {
    if (programs) {
      std::optional<win::FilePath> folder =
          removal::resolveInside(win::FilePath(*programs), names.product);
      if (folder && isThere(*folder)) {
        for (const std::u16string* name : {&names.product, &names.licence, &names.uninstall}) {
          if (auto link = removal::resolveInside(*folder, linkName(*name)); link && once(*link))
            removal::removeFile(deferred, *link);
        }
        if (once(*folder)) folders.push_back(*folder);
      }
    }
    if (desktop) {
      if (auto link = removal::resolveInside(win::FilePath(*desktop), linkName(names.product));
          link && once(*link) && !link->isMissing())
        removal::removeFile(deferred, *link);
    }
  }
  for (const win::FilePath& folder : folders) removal::removeFolder(deferred, folder);
  for (const win::FilePath& link : earlier.links) removal::removeFile(deferred, link);
  for (const win::FilePath& folder : earlier.folders) removal::removeEmptyFolder(deferred, folder);
}

// The temporary folder, then its parent (the product folder) and that one's parent ("Quillavon"
// in Local Application Data); a folder that still holds something is scheduled.
void removeProductTempFolder(removal::DeferredDeletions& deferred,
                             std::u16string_view environmentName,
                             const footprint::UserContext& userContext) {
  std::optional<win::FilePath> temp = removal::productTempFolder(userContext, environmentName);
  if (!temp) {
    log(msg::noProductTempFolder, kLogInfo, kTag);
    return;
  }
  log(msg::removingProductTempFolder + inQuotes(temp->toString()), kLogInfo, kTag);
  if (!temp->isMissing()) {
    removal::removeTempFiles(deferred, *temp);
    removal::removeFolder(deferred, *temp);
  }
  std::optional<win::FilePath> productFolder = temp->parent();
  if (!productFolder) return;
  if (!productFolder->isMissing()) removal::removeFolder(deferred, *productFolder);
  std::optional<win::FilePath> quillavonFolder = productFolder->parent();
  if (quillavonFolder && !quillavonFolder->isMissing())
    removal::removeFolder(deferred, *quillavonFolder);
}

// The control (per user and, as far as the rights allow, for the machine), the pre-approval, the
// Mozilla plug-in and the URL protocol, then the elevation policy.
void removeBrowserIntegration(removal::DeferredDeletions& deferred,
                              std::u16string_view environmentName,
                              const footprint::UserContext& userContext) {
  log(msg::removingBrowserAndRegistryEntries, kLogInfo, kTag);
  // The registration trees look for themselves whether they are there.
  footprint::removeControl(environmentName, userContext.root);
  footprint::removeControl(environmentName, HKEY_LOCAL_MACHINE);
  if (!win::keyIsMissing(HKEY_LOCAL_MACHINE, footprint::preApprovalPath(environmentName)))
    footprint::removePreApproval(environmentName);
  footprint::removeMozillaPlugin(environmentName, [&deferred](const win::FilePath& file) {
    if (!file.isMissing()) removal::removeFile(deferred, file);
  });
  footprint::removeUrlProtocol(userContext.root, environmentName);
  if (win::keyIsMissing(userContext.root, footprint::kElevationPolicyPath)) return;
  try {
    footprint::removeElevationPolicy(userContext.root);
  } catch (const IoError& error) {
    log(msg::elevationPolicyNotRemoved + error.message(), kLogInfo, kRegistryTag);
  }
}

// The product key with its record, the autostart value and the Add/Remove Programs entry.
void removeRegistryEntries(std::u16string_view environmentName,
                           const footprint::UserContext& userContext) {
  log(msg::removingProductEntries, kLogInfo, kRegistryTag);
  if (!win::keyIsMissing(userContext.root, footprint::productKeyPath(environmentName))) {
    try {
      footprint::removeProductKey(environmentName, userContext.root);
    } catch (const IoError& error) {
      log(msg::productKeyNotRemoved + error.message(), kLogInfo, kRegistryTag);
    }
  }
  const std::u16string product = footprint::productName(environmentName);
  if (!win::keyIsMissing(HKEY_CURRENT_USER, footprint::kAutostartKeyPath, product))
    footprint::removeAutostart(environmentName);
  if (!win::keyIsMissing(userContext.root,
                         std::u16string(footprint::kUninstallKeyPath) + u"\\" + product))
    footprint::removeUninstallEntry(userContext.root, environmentName);
}

}  // namespace

removal::DeferredDeletions removeInstallation(const InstallationToRemove& installation) {
  removal::DeferredDeletions deferred;
  deferred.protectedFolders = installation.protectedFolders;
  const std::optional<removal::PreviousInstallation>& previous = installation.previous;
  const footprint::UserContext& userContext = installation.userContext;
  std::optional<std::u16string> programs =
      win::shellFolderPath(win::kFolderPrograms, userContext.userToken);
  std::optional<std::u16string> desktop =
      win::shellFolderPath(win::kFolderDesktop, userContext.userToken);
  removal::EarlierShortcuts earlier;
  if (!previous) {
    log(msg::noPreviousInstallDir, kLogInfo, kTag);
  } else {
    if (!installation.earlierShortcutNames.empty()) {
      std::vector<win::FilePath> targets;
      for (const std::u16string& name : installation.launcherNames) {
        if (auto target = removal::resolveInside(previous->directory, name))
          targets.push_back(*target);
      }
      targets.emplace_back(previous->directory, payload::archive::kLicenceFileName);
      auto folderPath = [](const std::optional<std::u16string>& text) {
        return text ? std::optional<win::FilePath>(win::FilePath(*text)) : std::nullopt;
      };
      earlier = removal::findEarlierShortcuts(installation.earlierShortcutNames,
                                              folderPath(programs), folderPath(desktop), targets);
    }
    log(msg::removingInstalledFiles + inQuotes(previous->directory.toString()), kLogInfo, kTag);
    if (previous->exclusive) {
      // Everything the removal of installed files deletes lies inside the directory.
      if (previous->directory.isMissing()) {
        log(msg::noFolderToRemove + inQuotes(previous->directory.toString()), kLogInfo, kTag);
      } else {
        removal::removeInstalledFiles(previous->directory, deferred, installation.environmentName,
                                      installation.extraFiles, installation.launcherNames);
      }
    } else {
      removal::removeProductFiles(previous->directory, deferred, installation.moduleNames,
                                  installation.productFileNames);
    }
  }
  removeShortcuts(deferred, installation.shortcutNames, earlier, programs, desktop);
  removeBrowserIntegration(deferred, installation.environmentName, userContext);
  removeRegistryEntries(installation.environmentName, userContext);
  removeProductTempFolder(deferred, installation.environmentName, userContext);
  return deferred;
}

}  // namespace quil::app
