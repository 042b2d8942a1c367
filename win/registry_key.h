// The registry layer: an owner for open registry keys and thin wrappers over the Windows registry
// functions. Every wrapper raises WindowsIoError when its Windows function fails; a missing key or
// value is no special case (code 2, ERROR_FILE_NOT_FOUND). No view flag is passed, so a 32-bit
// build works in the 32-bit view of the registry.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/log_target.h"
#include "support/quil_buffer.h"

namespace quil::win {

// Access masks of the callers: the rights each one needs, no more.
// Deleting a value (autostart).
inline constexpr REGSAM kKeySetValue = KEY_SET_VALUE;
// Creating the browser pre-approval key.
inline constexpr REGSAM kKeyCreateSubKey = KEY_CREATE_SUB_KEY;
// Writing the Add/Remove Programs entry.
inline constexpr REGSAM kKeyWriteEntry = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
// Reading an element tree.
inline constexpr REGSAM kKeyReadTree = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
// Deleting a key tree or an element subtree.
inline constexpr REGSAM kKeyDeleteTree = KEY_SET_VALUE | KEY_ENUMERATE_SUB_KEYS;
// Writing an element tree.
inline constexpr REGSAM kKeyWriteTree =
    KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;
// A parent whose subkeys are deleted.
inline constexpr REGSAM kKeyDelete = DELETE;

// One registry key handle. A key from openKey or createKey is owned and closed exactly once: by
// closeKey (which raises when the close fails) or else by the destructor (which ignores a
// failure). A predefined root made from an HKEY is never closed. The null key (handle 0) means
// that there is no key.
class RegistryKey {
 public:
  RegistryKey() = default;
  // A key that is not owned: a predefined root such as HKEY_CURRENT_USER.
  RegistryKey(HKEY predefined) : handle_(predefined) {}  // NOLINT(google-explicit-constructor)
  static RegistryKey owned(HKEY handle) {
    RegistryKey key(handle);
    key.owned_ = true;
    return key;
  }
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)),
        owned_(std::exchange(other.owned_, false)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  HKEY get() const { return handle_; }
  bool isNull() const { return handle_ == nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }
  bool isOwned() const { return owned_; }
  // Gives up ownership without closing; the key is null afterwards.
  HKEY release();

 private:
  HKEY handle_ = nullptr;
  bool owned_ = false;
};

// Opens `path` (one or more levels separated by "\") under `parent` (RegOpenKeyExW). A null path
// gives the null key without a call.
RegistryKey openKey(const RegistryKey& parent, OptionalText path, REGSAM access);

// The same, but a key that Windows says is not there (ERROR_FILE_NOT_FOUND) gives the null key
// instead of an error: for a key that may well be missing, which then costs one call and no error.
// Other failures are raised.
RegistryKey openKeyIfPresent(const RegistryKey& parent, std::u16string_view path, REGSAM access);

// True only when Windows says that `path` under `parent` is not there (ERROR_FILE_NOT_FOUND); a
// key that exists, or that cannot be opened for another reason (no rights), is not missing. With
// `valueName`, the same for that value of the key. Raises nothing: a removal asks this first, so
// that what is not there costs one call and no error.
bool keyIsMissing(const RegistryKey& parent, std::u16string_view path,
                  std::optional<std::u16string_view> valueName = std::nullopt);

// Opens the key or creates it with its missing levels (RegCreateKeyExW, no class, no security
// attributes). A null path gives the null key without a call.
RegistryKey createKey(const RegistryKey& parent, OptionalText path, std::uint32_t options,
                      REGSAM access);

// The name of the index-th subkey (from 0); none when there are no more. Names longer than 255
// characters fail with the error of the call.
std::optional<std::u16string> subKeyName(const RegistryKey& key, std::uint32_t index);

// The name of the index-th value (from 0; the default value has the empty name); none when there
// are no more.
std::optional<std::u16string> valueName(const RegistryKey& key, std::uint32_t index);

// The value's data exactly as stored; `typeOut`, when given, receives its type. A null name gives
// none without a call.
std::optional<Bytes> queryValue(const RegistryKey& key, OptionalText name,
                                std::uint32_t* typeOut = nullptr);

// Writes a value; an empty name is the default value.
void setValue(const RegistryKey& key, std::u16string_view name, std::uint32_t type,
              const Bytes& data);

// Deletes one key without subkeys; a null name does nothing.
void deleteKey(const RegistryKey& parent, OptionalText name);

// Deletes one value; a null name does nothing.
void deleteValue(const RegistryKey& key, OptionalText name);

// Closes an owned key and leaves it null; raises when RegCloseKey fails. A key that is not owned
// only becomes null.
void closeKey(RegistryKey& key);

// Removes `path` under `parent` with all its subkeys and values, bottom-up. A missing key raises
// WindowsIoError with code 2.
void deleteKeyTree(const RegistryKey& parent, std::u16string_view path);

}  // namespace quil::win
