#include "footprint/uninstall_entry.h"

#include <windows.h>

#include "footprint/product_record.h"
#include "footprint/switch_names.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/command_line.h"
#include "win/registry_value.h"

namespace quil::footprint {
namespace {
constexpr std::u16string_view kTag = msg::registryEntriesTag;
}  // namespace

std::u16string uninstallArguments() {
  return win::switchArgument(kSwitchUninstall) + u" " +
         win::switchArgument(kSwitchLaunchRunOnce, u"false");
}

std::u16string uninstallString(std::u16string_view launcherPath) {
  return win::quoteArgument(launcherPath) + u" " + uninstallArguments();
}

std::u16string silentUninstallArguments() {
  return win::switchArgument(kSwitchSilent) + u" " + win::switchArgument(kSwitchAcceptEulaAlways);
}

std::u16string quietUninstallString(std::u16string_view launcherPath) {
  return uninstallString(launcherPath) + u" " + silentUninstallArguments();
}

std::u16string localInstallDate() {
  SYSTEMTIME today{};
  ::GetLocalTime(&today);
  std::u16string text(8, u'0');
  unsigned rest = today.wYear * 10000u + today.wMonth * 100u + today.wDay;
  for (std::size_t i = text.size(); i-- > 0; rest /= 10)
    text[i] = static_cast<char16_t>(u'0' + rest % 10);
  return text;
}

void writeUninstallEntry(std::u16string_view launcherPath,
                         const std::optional<std::u16string>& customIconPath,
                         std::u16string_view productName, std::u16string_view displayName,
                         const InstalledProgram& program, HKEY root,
                         payload::InstallJournal& journal) {
  const std::size_t start = journal.mark();
  try {
    payload::JournaledKey key = journal.createKey(
        root, std::u16string(kUninstallKeyPath) + u"\\" + std::u16string(productName),
        win::kKeyWriteEntry);
    payload::writeValue(key, u"DisplayName", win::RegistryValue::fromString(displayName));
    payload::writeValue(key, u"UninstallString",
                        win::RegistryValue::fromString(uninstallString(launcherPath)));
    payload::writeValue(key, u"Publisher", win::RegistryValue::fromString(kUninstallPublisher));
    const std::u16string_view iconPath = customIconPath ? *customIconPath : launcherPath;
    payload::writeValue(key, u"DisplayIcon",
                        win::RegistryValue::fromString(win::quoteArgument(iconPath)));
    payload::writeValue(key, u"NoRepair", win::RegistryValue::fromDword(1));
    payload::writeValue(key, u"NoModify", win::RegistryValue::fromDword(1));
    payload::writeValue(key, u"DisplayVersion", win::RegistryValue::fromString(program.version));
    payload::writeValue(key, u"InstallLocation", win::RegistryValue::fromString(program.location));
    payload::writeValue(key, u"EstimatedSize",
                        win::RegistryValue::fromDword(program.sizeKilobytes));
    payload::writeValue(key, u"InstallDate", win::RegistryValue::fromString(program.installDate));
    payload::writeValue(key, u"QuietUninstallString",
                        win::RegistryValue::fromString(quietUninstallString(launcherPath)));
    if (program.supportPage)
      payload::writeValue(key, u"URLInfoAbout",
                          win::RegistryValue::fromString(*program.supportPage));
    key.close();
  } catch (const IoError& error) {
    log(error, msg::uninstallEntryNotWritten, kLogWarning, kTag);
    // The product is installed without the entry, not with a part of it.
    journal.undo(start);
  }
}

void removeUninstallEntry(const win::RegistryKey& root, std::u16string_view environmentName) {
  try {
    win::RegistryKey key = openKey(root, kUninstallKeyPath, win::kKeyDelete);
    deleteKey(key, productName(environmentName));
    closeKey(key);
  } catch (const IoError& error) {
    log(msg::uninstallEntryNotRemoved + error.message(), kLogWarning, kTag);
  }
}

}  // namespace quil::footprint
