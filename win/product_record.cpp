#include "win/product_record.h"

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/registry_element_tree.h"

namespace quil::win {

std::u16string productName(std::u16string_view environmentName) {
  return u"Quillavon Streaming Services" + std::u16string(environmentName);
}

std::u16string productKeyPath(std::u16string_view environmentName) {
  return u"Software\\Quillavon\\" + productName(environmentName);
}

std::u16string productRecordKeyPath(std::u16string_view environmentName) {
  return productKeyPath(environmentName) + u"\\Demo Version";
}

std::u16string fallbackRecordKeyPath(std::u16string_view environmentName) {
  return productKeyPath(environmentName) + u"\\Beta Version";
}

void writeProductRecord(std::u16string_view environmentName, HKEY root, const XmlElement& element,
                        InstallJournal& journal) {
  JournaledKey key = journal.createKey(root, productRecordKeyPath(environmentName), kKeyWriteTree);
  writeElementTree(key, element);
  key.close();
}

XmlElementPtr readProductRecord(std::u16string_view environmentName, const RegistryKey& root) {
  RegistryKey key;
  try {
    key = openKeyIfPresent(root, productRecordKeyPath(environmentName), kKeyReadTree);
  } catch (const WindowsIoError&) {
    // Read as if missing: the fallback decides.
  }
  if (key.isNull())
    key = openKeyIfPresent(root, fallbackRecordKeyPath(environmentName), kKeyReadTree);
  if (key.isNull()) return nullptr;
  XmlElementPtr record = readElementTree(key, kProductRecordElementName);
  closeKey(key);
  return record;
}

void removeProductKey(std::u16string_view environmentName, const RegistryKey& root) {
  deleteKeyTree(root, productKeyPath(environmentName));
}

void removeAutostart(std::u16string_view environmentName) {
  try {
    RegistryKey key = openKey(HKEY_CURRENT_USER, kAutostartKeyPath, kKeySetValue);
    deleteValue(key, productName(environmentName));
    closeKey(key);
  } catch (const IoError& error) {
    log(msg::autostartValueNotRemoved + error.message(), kLogWarningMarked, msg::autostartTag);
  }
}

}  // namespace quil::win
