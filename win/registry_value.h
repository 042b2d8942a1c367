// One registry value's data and its conversions to and from text and numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/quil_buffer.h"
#include "win/registry_key.h"

namespace quil::win {

struct RegistryValue {
  std::uint32_t type = 0;  // REG_SZ 1, REG_EXPAND_SZ 2, REG_DWORD 4; other types pass through
  Bytes data;              // the raw data exactly as stored

  // REG_SZ: the UTF-16LE code units of the text and one terminating zero unit.
  static RegistryValue fromString(std::u16string_view text);
  // REG_MULTI_SZ: the UTF-16LE code units of the text as given, its zeros included.
  static RegistryValue fromMultiString(std::u16string_view text);
  // REG_DWORD: 4 bytes, least significant first.
  static RegistryValue fromDword(std::uint32_t number);
  // The value and its type; a missing value raises WindowsIoError with code 2.
  static RegistryValue read(const RegistryKey& key, std::u16string_view name);

  void write(const RegistryKey& key, std::u16string_view name) const;

  // The data as UTF-16LE code units, none removed (an odd last byte ignored).
  std::u16string units() const;
  // The text of a REG_SZ or REG_EXPAND_SZ value: UTF-16LE units (an odd last byte ignored), one
  // terminating zero removed; REG_EXPAND_SZ with the environment variables expanded. Any other
  // type is logged as a failed assertion and raises AssertionError.
  std::u16string asString() const;

  bool operator==(const RegistryValue&) const = default;
};

}  // namespace quil::win
