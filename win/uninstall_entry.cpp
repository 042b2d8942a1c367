/*
 * Writes and removes the registry entry through which Windows lists the product among the
 * installed programs, and builds the command lines stored there. The quiet command line is the
 * normal one with the silent switches added, so a change to the normal one reaches both. Writing
 * goes through the install journal. An IoError is logged in both directions and does not reach the
 * caller; other errors do.
 */
#include "win/uninstall_entry.h"

#include <windows.h>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/command_line.h"
#include "win/product_record.h"
#include "win/registry_value.h"
#include "win/switch_names.h"

namespace quil::win {
namespace {
constexpr std::u16string_view kTag = msg::registryEntriesTag;
}  // namespace

std::u16string uninstallArguments() {
  return switchArgument(kSwitchUninstall) + u" " + switchArgument(kSwitchLaunchRunOnce, u"false");
}

std::u16string uninstallString(std::u16string_view launcherPath) {
  return quoteArgument(launcherPath) + u" " + uninstallArguments();
}

std::u16string silentUninstallArguments() {
  return switchArgument(kSwitchSilent) + u" " + switchArgument(kSwitchAcceptEulaAlways);
}

std::u16string quietUninstallString(std::u16string_view launcherPath) {
  return uninstallString(launcherPath) + u" " + silentUninstallArguments();
}

std::u16string localInstallDate() {
  SYSTEMTIME today{};
  ::GetLocalTime(&today);
  std::u16string text(8, u'0');
  // 7 March 2031 gives 20310000 + 300 + 7 = 20310307. The digits are filled in from the last to
  // the first, and month and day keep their leading zeros.
  unsigned rest = today.wYear * 10000u + today.wMonth * 100u + today.wDay;
  for (std::size_t i = text.size(); i-- > 0; rest /= 10)
    text[i] = static_cast<char16_t>(u'0' + rest % 10);
  return text;
}

void writeUninstallEntry(std::u16string_view launcherPath,
                         const std::optional<std::u16string>& customIconPath,
                         std::u16string_view productName, std::u16string_view displayName,
                         const InstalledProgram& program, HKEY root, InstallJournal& journal) {
  // Remembers where this entry begins, so that undo takes back only its own steps and leaves the
  // earlier ones of the installation in place.
  const std::size_t start = journal.mark();
  try {
    JournaledKey key = journal.createKey(
        root, std::u16string(kUninstallKeyPath) + u"\\" + std::u16string(productName),
        kKeyWriteEntry);
    RegistryValue::fromString(displayName).write(key, u"DisplayName");
    RegistryValue::fromString(uninstallString(launcherPath)).write(key, u"UninstallString");
    RegistryValue::fromString(kUninstallPublisher).write(key, u"Publisher");
    const std::u16string_view iconPath = customIconPath ? *customIconPath : launcherPath;
    RegistryValue::fromString(quoteArgument(iconPath)).write(key, u"DisplayIcon");
    // With NoRepair and NoModify set, Windows offers neither a repair nor a change for the
    // product.
    RegistryValue::fromDword(1).write(key, u"NoRepair");
    RegistryValue::fromDword(1).write(key, u"NoModify");
    RegistryValue::fromString(program.version).write(key, u"DisplayVersion");
    RegistryValue::fromString(program.location).write(key, u"InstallLocation");
    RegistryValue::fromDword(program.sizeKilobytes).write(key, u"EstimatedSize");
    RegistryValue::fromString(program.installDate).write(key, u"InstallDate");
    RegistryValue::fromString(quietUninstallString(launcherPath))
        .write(key, u"QuietUninstallString");
    if (program.supportPage)
      RegistryValue::fromString(*program.supportPage).write(key, u"URLInfoAbout");
    // Closed inside the try, so that an IoError from closing takes the entry back as well.
    key.close();
  } catch (const IoError& error) {
    log(error, msg::uninstallEntryNotWritten, kLogWarning, kTag);
    // The product is installed without the entry, not with a part of it.
    journal.undo(start);
  }
}

void removeUninstallEntry(const RegistryKey& root, std::u16string_view environmentName) {
  try {
    // The parent key is opened, not the entry itself, since the product's key is deleted by its
    // name below it.
    RegistryKey key = openKey(root, kUninstallKeyPath, kKeyDelete);
    deleteKey(key, productName(environmentName));
    closeKey(key);
  } catch (const IoError& error) {
    log(msg::uninstallEntryNotRemoved + error.message(), kLogWarning, kTag);
  }
}

}  // namespace quil::win
