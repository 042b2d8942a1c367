#include "win/pending_renames.h"

#include "support/errors.h"
#include "win/registry_key.h"
#include "win/registry_value.h"

namespace quil::win {
namespace {

constexpr std::u16string_view kSessionManager =
    u"System\\CurrentControlSet\\Control\\Session Manager";
constexpr std::u16string_view kValueName = u"PendingFileRenameOperations";

}  // namespace

std::optional<RegistryValue> readPendingRenameValue() {
  RegistryKey key = openKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_QUERY_VALUE);
  try {
    return RegistryValue::read(key, kValueName);
  } catch (const WindowsIoError& error) {
    if (error.code() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw;
  }
}

void restorePendingRenameValue(const std::optional<RegistryValue>& value) {
  RegistryKey key = openKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_SET_VALUE);
  if (value) {
    value->write(key, kValueName);
  } else {
    try {
      deleteValue(key, kValueName);
    } catch (const WindowsIoError& error) {
      if (error.code() != ERROR_FILE_NOT_FOUND) throw;
    }
  }
  closeKey(key);
}

std::vector<PendingRename> readPendingRenames() {
  RegistryKey key = openKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_QUERY_VALUE);
  try {
    return parsePendingRenames(RegistryValue::read(key, kValueName).units());
  } catch (const WindowsIoError& error) {
    // A missing value means that no renames are pending. The key is opened outside the try, so a
    // failure there is not taken for an empty list.
    if (error.code() == ERROR_FILE_NOT_FOUND) return {};
    throw;
  }
}

void writePendingRenames(const std::vector<PendingRename>& renames) {
  RegistryKey key = openKey(HKEY_LOCAL_MACHINE, kSessionManager, KEY_SET_VALUE);
  // An empty list is stored as no value at all, which readPendingRenames() turns back into an
  // empty list.
  if (renames.empty()) {
    deleteValue(key, kValueName);
  } else {
    RegistryValue::fromMultiString(formatPendingRenames(renames)).write(key, kValueName);
  }
  closeKey(key);
}

}  // namespace quil::win
