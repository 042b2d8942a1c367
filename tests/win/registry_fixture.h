// A private key for registry tests, HKEY_CURRENT_USER\Software\QuilTest-<pid>-<n>, made through
// the raw registry functions and removed with everything below it when the test ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/quil_buffer.h"
#include "win/registry_key.h"
#include "win/wide_text.h"

namespace quil::win::test {

// The bytes of a text as REG_SZ data: UTF-16LE units and one terminating zero unit.
inline Bytes utf16Data(std::u16string_view text, bool terminated = true) {
  Bytes data;
  for (char16_t unit : text) {
    data.push_back(static_cast<std::uint8_t>(unit));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  if (terminated) {
    data.push_back(0);
    data.push_back(0);
  }
  return data;
}

class TestRegistryKey {
 public:
  TestRegistryKey() {
    static int counter = 0;
    path_ = u"Software\\QuilTest-" + number(::GetCurrentProcessId()) + u"-" + number(++counter);
    HKEY handle = nullptr;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(path_));
    ::RegCreateKeyExW(HKEY_CURRENT_USER, wide(path_), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr);
    key_ = RegistryKey::owned(handle);
  }
  ~TestRegistryKey() {
    closeKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(path_));
  }
  TestRegistryKey(const TestRegistryKey&) = delete;
  TestRegistryKey& operator=(const TestRegistryKey&) = delete;

  // The key, opened with every right.
  const RegistryKey& key() const { return key_; }
  // Its path under HKEY_CURRENT_USER.
  const std::u16string& path() const { return path_; }
  std::u16string path(std::u16string_view below) const {
    return path_ + u"\\" + std::u16string(below);
  }

  // What the registry holds, seen without the layer under test.
  bool exists(std::u16string_view below) const {
    HKEY handle = nullptr;
    const std::u16string full = path(below);
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(full), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      return false;
    }
    ::RegCloseKey(handle);
    return true;
  }
  void makeKey(std::u16string_view below) const {
    HKEY handle = nullptr;
    const std::u16string full = path(below);
    ::RegCreateKeyExW(HKEY_CURRENT_USER, wide(full), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr);
    ::RegCloseKey(handle);
  }
  // Sets a value of the key `below` ("" for the test key itself), creating the key.
  void putValue(std::u16string_view below, std::u16string_view name, DWORD type,
                const Bytes& data) const {
    HKEY handle = nullptr;
    const std::u16string full = below.empty() ? path_ : path(below);
    ::RegCreateKeyExW(HKEY_CURRENT_USER, wide(full), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr);
    const std::u16string valueName(name);
    ::RegSetValueExW(handle, wide(valueName), 0, type, data.data(),
                     static_cast<DWORD>(data.size()));
    ::RegCloseKey(handle);
  }
  void putText(std::u16string_view below, std::u16string_view name,
               std::u16string_view text) const {
    putValue(below, name, REG_SZ, utf16Data(text));
  }
  // Type and data of a value, or none when it is missing.
  std::optional<std::pair<DWORD, Bytes>> rawValue(std::u16string_view below,
                                                  std::u16string_view name) const {
    return rawValueAt(below.empty() ? path_ : path(below), name);
  }
  static std::optional<std::pair<DWORD, Bytes>> rawValueAt(const std::u16string& fullPath,
                                                           std::u16string_view name) {
    HKEY handle = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(fullPath), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    const std::u16string valueName(name);
    DWORD type = 0, size = 0;
    std::optional<std::pair<DWORD, Bytes>> result;
    if (::RegQueryValueExW(handle, wide(valueName), nullptr, &type, nullptr, &size) ==
        ERROR_SUCCESS) {
      Bytes data(size);
      if (::RegQueryValueExW(handle, wide(valueName), nullptr, &type, data.data(), &size) ==
          ERROR_SUCCESS) {
        data.resize(size);
        result = std::pair{type, data};
      }
    }
    ::RegCloseKey(handle);
    return result;
  }
  // Subkey names of `below` ("" for the test key), sorted as the registry enumerates them.
  std::vector<std::u16string> subKeys(std::u16string_view below) const {
    std::vector<std::u16string> names;
    HKEY handle = nullptr;
    const std::u16string full = below.empty() ? path_ : path(below);
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(full), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
      return names;
    }
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      if (::RegEnumKeyExW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      names.push_back(fromWide(name, length));
    }
    ::RegCloseKey(handle);
    return names;
  }

  static std::u16string number(unsigned long value) {
    std::u16string text;
    do {
      text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
      value /= 10;
    } while (value != 0);
    return text;
  }

 private:
  std::u16string path_;
  RegistryKey key_;
};

}  // namespace quil::win::test
