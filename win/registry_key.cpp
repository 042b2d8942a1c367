#include "win/registry_key.h"

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// Raises the WindowsIoError of a registry call's result unless it succeeded.
void checkResult(LONG result) {
  // Registry functions return their error code directly, so the thread's last error is not
  // consulted.
  if (result != ERROR_SUCCESS) throw windowsIoError(static_cast<std::uint32_t>(result));
}

// Windows limits a key name to 255 characters, so with the terminator this always suffices and
// `subKeyName` needs no loop.
constexpr DWORD kSubKeyNameCapacity = 256;
constexpr DWORD kFirstValueNameCapacity = 15;
constexpr int kValueNameEnlargements = 10;
constexpr DWORD kFirstDataCapacity = 32 + 4;
constexpr int kDataRepetitions = 10;

}  // namespace

// A failed close goes unnoticed here; `closeKey` is the way to learn of it.
RegistryKey::~RegistryKey() {
  if (owned_ && handle_ != nullptr) ::RegCloseKey(handle_);
}

// Closes the key held so far before taking the other's, which is left empty. Without the
// self-test, an assignment to itself would close the handle it goes on holding.
RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  if (this != &other) {
    if (owned_ && handle_ != nullptr) ::RegCloseKey(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

HKEY RegistryKey::release() {
  owned_ = false;
  return std::exchange(handle_, nullptr);
}

// Without a path nothing is opened and an empty key comes back, with no error raised.
RegistryKey openKey(const RegistryKey& parent, OptionalText path, REGSAM access) {
  if (!path) return RegistryKey();
  const std::u16string name(*path);
  HKEY handle = nullptr;
  checkResult(::RegOpenKeyExW(parent.get(), wide(name), 0, access, &handle));
  return RegistryKey::owned(handle);
}

RegistryKey openKeyIfPresent(const RegistryKey& parent, std::u16string_view path, REGSAM access) {
  const std::u16string name(path);
  HKEY handle = nullptr;
  const LONG opened = ::RegOpenKeyExW(parent.get(), wide(name), 0, access, &handle);
  if (opened == ERROR_FILE_NOT_FOUND) return RegistryKey();
  checkResult(opened);
  return RegistryKey::owned(handle);
}

bool keyIsMissing(const RegistryKey& parent, std::u16string_view path,
                  std::optional<std::u16string_view> valueName) {
  HKEY handle = nullptr;
  const std::u16string name(path);
  const LONG opened = ::RegOpenKeyExW(parent.get(), wide(name), 0, KEY_QUERY_VALUE, &handle);
  if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
  RegistryKey key = RegistryKey::owned(handle);
  if (!valueName) return false;
  const std::u16string value(*valueName);
  return ::RegQueryValueExW(key.get(), wide(value), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_FILE_NOT_FOUND;
}

// Opens the key when it already exists; the caller is not told which of the two happened.
RegistryKey createKey(const RegistryKey& parent, OptionalText path, std::uint32_t options,
                      REGSAM access) {
  if (!path) return RegistryKey();
  const std::u16string name(*path);
  HKEY handle = nullptr;
  checkResult(::RegCreateKeyExW(parent.get(), wide(name), 0, nullptr, options, access, nullptr,
                                &handle, nullptr));
  return RegistryKey::owned(handle);
}

std::optional<std::u16string> subKeyName(const RegistryKey& key, std::uint32_t index) {
  std::u16string name(kSubKeyNameCapacity, u'\0');
  DWORD length = kSubKeyNameCapacity;
  LONG result = ::RegEnumKeyExW(key.get(), index, wideMutable(name), &length, nullptr, nullptr,
                                nullptr, nullptr);
  if (result == ERROR_NO_MORE_ITEMS) return std::nullopt;
  checkResult(result);
  name.resize(length);
  return name;
}

std::optional<std::u16string> valueName(const RegistryKey& key, std::uint32_t index) {
  DWORD capacity = kFirstValueNameCapacity;
  for (int enlargement = 0; enlargement <= kValueNameEnlargements; ++enlargement) {
    std::u16string name(capacity, u'\0');
    DWORD length = capacity;
    LONG result = ::RegEnumValueW(key.get(), index, wideMutable(name), &length, nullptr, nullptr,
                                  nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS) return std::nullopt;
    if (result != ERROR_MORE_DATA) {
      checkResult(result);
      name.resize(length);
      return name;
    }
    // Capacities run 15, 63, 255, 1023 and so on, terminator included, so the first round holds
    // names of up to 14 characters. The seventh round, with 65535, has room for the longest value
    // name Windows allows, 16383 characters.
    capacity = 4 * capacity + 3;
  }
  throw windowsIoError(ERROR_MORE_DATA);
}

// An empty optional means only that no name was given; a missing value is raised as an error, and
// a value without data gives empty Bytes. `typeOut` is written on success alone.
std::optional<Bytes> queryValue(const RegistryKey& key, OptionalText name, std::uint32_t* typeOut) {
  if (!name) return std::nullopt;
  const std::u16string valueName(*name);
  DWORD capacity = kFirstDataCapacity;
  for (int attempt = 0; attempt <= kDataRepetitions; ++attempt) {
    Bytes data(capacity);
    DWORD size = capacity;
    DWORD type = 0;
    LONG result =
        ::RegQueryValueExW(key.get(), wide(valueName), nullptr, &type, data.data(), &size);
    if (result == ERROR_MORE_DATA) {
      // `size` now holds the bytes needed. The extra 4 let the next round pass the strict test
      // below: a value of 40 bytes fails with 36, then is read into 44 and returned.
      capacity = size + 4;
      continue;
    }
    checkResult(result);
    if (size < capacity) {
      data.resize(size);
      if (typeOut) *typeOut = type;
      return data;
    }
    // The data filled the buffer: it may have grown since the size was asked for.
    capacity = size + 4;
  }
  // The value kept changing its size. The registry functions do not set the thread's last
  // error, so without one the failure is reported as the buffer that stayed too small.
  DWORD code = ::GetLastError();
  throw windowsIoError(code != ERROR_SUCCESS ? code : ERROR_MORE_DATA);
}

// The bytes are stored as they are, so for a string type `data` must already contain the
// terminator.
void setValue(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
              const Bytes& data) {
  const std::u16string valueName(name);
  checkResult(::RegSetValueExW(key.get(), wide(valueName), 0, type, data.data(),
                               static_cast<DWORD>(data.size())));
}

void deleteKey(const RegistryKey& parent, OptionalText name) {
  if (!name) return;
  const std::u16string keyName(*name);
  checkResult(::RegDeleteKeyW(parent.get(), wide(keyName)));
}

void deleteValue(const RegistryKey& key, OptionalText name) {
  if (!name) return;
  const std::u16string valueName(*name);
  checkResult(::RegDeleteValueW(key.get(), wide(valueName)));
}

void closeKey(RegistryKey& key) {
  // Read before `release`, which clears the flag. Releasing first also keeps the destructor from
  // closing the handle again when the close below raises.
  const bool owned = key.isOwned();
  HKEY handle = key.release();
  if (owned && handle != nullptr) checkResult(::RegCloseKey(handle));
}

void deleteKeyTree(const RegistryKey& parent, std::u16string_view path) {
  RegistryKey key = openKey(parent, path, kKeyDeleteTree);
  // All names first: deleting while enumerating would shift the indexes.
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = subKeyName(key, index);
    if (!name) break;
    names.push_back(std::move(*name));
  }
  // Depth first, since `deleteKey` fails on a key that still has subkeys. A failure on the way is
  // raised and leaves the keys deleted so far gone.
  for (const std::u16string& name : names) deleteKeyTree(key, name);
  // Windows only marks a key for deletion while a handle to it is open, so this one is closed
  // before the key is deleted.
  closeKey(key);
  deleteKey(parent, path);
}

}  // namespace quil::win
