#include "footprint/product_record.h"

#include "footprint/registry_element_tree.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::footprint {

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
                        payload::InstallJournal& journal) {
  payload::JournaledKey key =
      journal.createKey(root, productRecordKeyPath(environmentName), win::kKeyWriteTree);
  writeElementTree(key, element);
  key.close();
}

XmlElementPtr readProductRecord(std::u16string_view environmentName, const win::RegistryKey& root) {
  win::RegistryKey key;
  try {
    key = win::openKeyIfPresent(root, productRecordKeyPath(environmentName), win::kKeyReadTree);
  } catch (const WindowsIoError&) {
    // Read as if missing: the fallback decides.
  }
  if (key.isNull())
    key = win::openKeyIfPresent(root, fallbackRecordKeyPath(environmentName), win::kKeyReadTree);
  if (key.isNull()) return nullptr;
  XmlElementPtr record = readElementTree(key, kProductRecordElementName);
  closeKey(key);
  return record;
}

void removeProductKey(std::u16string_view environmentName, const win::RegistryKey& root) {
  deleteKeyTree(root, productKeyPath(environmentName));
}

void removeAutostart(std::u16string_view environmentName) {
  try {
    win::RegistryKey key = win::openKey(HKEY_CURRENT_USER, kAutostartKeyPath, win::kKeySetValue);
    deleteValue(key, productName(environmentName));
    closeKey(key);
  } catch (const IoError& error) {
    log(msg::autostartValueNotRemoved + error.message(), kLogWarningMarked, msg::autostartTag);
  }
}

}  // namespace quil::footprint
