// Typed attribute values of settings elements, with the element's default when the element or
// the attribute is missing or the value is malformed.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/xml_element.h"

namespace quil {

// The attribute read with `parseInt`; a malformed value is logged as a WARNING (level 138) that
// names the attribute and the error, and gives `fallback`. A null element gives `fallback`.
std::int32_t intAttribute(const XmlElement* element, std::u16string_view name,
                          std::int32_t fallback);
// The attribute read with `parseBoolean`, malformed values logged as for `intAttribute`.
bool booleanAttribute(const XmlElement* element, std::u16string_view name, bool fallback);
// The attribute read with `parseLongOr`: malformed values give `fallback` without a record.
std::int64_t longAttribute(const XmlElement* element, std::u16string_view name,
                           std::int64_t fallback);

inline std::int32_t intAttribute(const XmlElementPtr& element, std::u16string_view name,
                                 std::int32_t fallback) {
  return intAttribute(element.get(), name, fallback);
}
inline bool booleanAttribute(const XmlElementPtr& element, std::u16string_view name,
                             bool fallback) {
  return booleanAttribute(element.get(), name, fallback);
}
inline std::int64_t longAttribute(const XmlElementPtr& element, std::u16string_view name,
                                  std::int64_t fallback) {
  return longAttribute(element.get(), name, fallback);
}

}  // namespace quil
