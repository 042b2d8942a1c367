#include "win/registry_value.h"

#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/environment.h"

namespace quil::win {
namespace {

void appendUtf16Le(std::u16string_view text, Bytes& data) {
  data.reserve(data.size() + 2 * text.size());
  for (char16_t unit : text) {
    data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

}  // namespace

RegistryValue RegistryValue::fromString(std::u16string_view text) {
  RegistryValue value;
  value.type = REG_SZ;
  appendUtf16Le(text, value.data);
  // Two zero bytes make one UTF-16 unit, so "A" is stored as 41 00 00 00.
  value.data.push_back(0);
  value.data.push_back(0);
  return value;
}

RegistryValue RegistryValue::fromMultiString(std::u16string_view text) {
  RegistryValue value;
  value.type = REG_MULTI_SZ;
  // No terminator is added: the caller's text must carry the zero after each string and the one
  // that ends the list.
  appendUtf16Le(text, value.data);
  return value;
}

RegistryValue RegistryValue::fromDword(std::uint32_t number) {
  RegistryValue value;
  value.type = REG_DWORD;
  // Least significant byte first: 0x12345678 becomes 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) {
    value.data.push_back(static_cast<std::uint8_t>(number >> shift));
  }
  return value;
}

RegistryValue RegistryValue::read(const RegistryKey& key, std::u16string_view name) {
  RegistryValue value;
  // A missing value raises inside queryValue, before the dereference.
  value.data = *queryValue(key, name, &value.type);
  return value;
}

void RegistryValue::write(const RegistryKey& key, std::u16string_view name) const {
  setValue(key, name, type, data);
}

std::u16string RegistryValue::units() const {
  std::u16string text;
  text.reserve(data.size() / 2);
  // Comparing i + 1 keeps empty data from wrapping the unsigned size; 5 bytes give two units.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

std::u16string RegistryValue::asString() const {
  if (type != REG_SZ && type != REG_EXPAND_SZ) failCheckNotNull(msg::registryValueNotText);
  std::u16string text = units();
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  if (type == REG_EXPAND_SZ) text = expandEnvironment(text);
  return text;
}

}  // namespace quil::win
