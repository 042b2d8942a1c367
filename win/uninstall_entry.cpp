/*
 * Writes and deletes the registry key through which Windows lists the program for removal. Both
 * operations catch IoError alone; other exceptions reach the caller.
 */
#include "win/uninstall_entry.h"

#include "support/errors.h"
#include "support/log_target.h"
#include "win/command_line.h"
#include "win/product_record.h"
#include "win/registry_value.h"
#include "win/switch_names.h"

namespace quil::win {
namespace {
constexpr std::u16string_view kTag = u"{%]xBn";
}  // namespace

std::u16string uninstallArguments() {
  return switchArgument(kSwitchUninstall) + u" " + switchArgument(kSwitchLaunchRunOnce, u"false");
}

// The quotes keep a launcher path with spaces together as one argument, apart from the switches.
std::u16string uninstallString(std::u16string_view launcherPath) {
  return quoteArgument(launcherPath) + u" " + uninstallArguments();
}

void writeUninstallEntry(std::u16string_view launcherPath,
                         const std::optional<std::u16string>& customIconPath,
                         std::u16string_view productName, std::u16string_view displayName,
                         const RegistryKey& root) {
  try {
    // Values are written one by one: an IoError skips the rest, and those already written stay.
    RegistryKey key =
        createKey(root, std::u16string(kUninstallKeyPath) + u"\\" + std::u16string(productName), 0,
                  kKeyWriteEntry);
    RegistryValue::fromString(displayName).write(key, u"DisplayName");
    RegistryValue::fromString(uninstallString(launcherPath)).write(key, u"UninstallString");
    RegistryValue::fromString(kUninstallPublisher).write(key, u"Publisher");
    // A view of the caller's own text, which outlives the writes.
    const std::u16string_view iconPath = customIconPath ? *customIconPath : launcherPath;
    RegistryValue::fromString(quoteArgument(iconPath)).write(key, u"DisplayIcon");
    // These two make Windows offer removal only, without repair or change.
    RegistryValue::fromDword(1).write(key, u"NoRepair");
    RegistryValue::fromDword(1).write(key, u"NoModify");
    closeKey(key);
  } catch (const IoError& error) {
    log(error, u"{%]Cup", kLogWarning, kTag);
  }
}

void removeUninstallEntry(const RegistryKey& root, std::u16string_view environmentName) {
  try {
    // Opens the parent key, because the product's key is deleted by name beneath it. That name has
    // to match the productName given to writeUninstallEntry.
    RegistryKey key = openKey(root, kUninstallKeyPath, kKeyDelete);
    deleteKey(key, productName(environmentName));
    closeKey(key);
  } catch (const IoError& error) {
    log(u"{%]RAd" + error.message(), kLogWarning, kTag);
  }
}

}  // namespace quil::win
