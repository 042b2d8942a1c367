#include "support/attribute_values.h"

#include <string>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/number_parser.h"

namespace quil {
namespace {

// Parses the attribute with `parse`; a FormatError is logged with the attribute's name and
// replaced by the fallback.
template <typename T, typename Parse>
T parsedAttribute(const XmlElement* element, std::u16string_view name, T fallback, Parse parse) {
  if (!element) return fallback;
  std::optional<std::u16string_view> value = element->getAttribute(name);
  if (!value) return fallback;
  try {
    return parse(*value);
  } catch (const FormatError& error) {
    std::u16string description = msg::malformedAttributeReplaced;
    description += name;
    log(error, description, kLogWarningMarked, msg::attributeTag);
    return fallback;
  }
}

}  // namespace

std::int32_t intAttribute(const XmlElement* element, std::u16string_view name,
                          std::int32_t fallback) {
  return parsedAttribute(element, name, fallback,
                         [](std::u16string_view text) { return parseInt(text); });
}

bool booleanAttribute(const XmlElement* element, std::u16string_view name, bool fallback) {
  return parsedAttribute(element, name, fallback,
                         [](std::u16string_view text) { return parseBoolean(text); });
}

std::int64_t longAttribute(const XmlElement* element, std::u16string_view name,
                           std::int64_t fallback) {
  // The check must come before `getAttribute`, which is called through the pointer. A missing
  // attribute is passed on as an empty optional.
  if (!element) return fallback;
  return parseLongOr(element->getAttribute(name), fallback);
}

}  // namespace quil
