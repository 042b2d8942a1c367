#include "payload/archive/module_names.h"

#include <array>

#include "support/ascii_case.h"
#include "support/decimal_text.h"
#include "support/number_parser.h"

namespace quil::payload::archive {
namespace {

constexpr std::u16string_view kDescription = u"module.xml";

// The positions of the first three "-"; none when there are fewer.
std::optional<std::array<std::size_t, 3>> firstDashes(std::u16string_view fileName) {
  std::array<std::size_t, 3> at{};
  std::size_t from = 0;
  for (std::size_t& dash : at) {
    dash = fileName.find(u'-', from);
    if (dash == std::u16string_view::npos) return std::nullopt;
    from = dash + 1;
  }
  return at;
}

}  // namespace

std::optional<std::u16string> moduleIdentifier(std::u16string_view fileName) {
  std::optional<std::array<std::size_t, 3>> dashes = firstDashes(fileName);
  if (!dashes) return std::nullopt;
  auto [first, second, third] = *dashes;
  std::int32_t index = parseIntOr(fileName.substr(second + 1, third - second - 1), -1);
  if (index < 0) return std::nullopt;
  std::u16string identifier;
  for (char16_t c : fileName.substr(0, first)) identifier += asciiLower(c);
  identifier += u'-';
  for (char16_t c : fileName.substr(first + 1, second - first - 1)) identifier += asciiUpper(c);
  return identifier + u"-" + decimalText(index);
}

std::u16string moduleDescriptionName(std::u16string_view identifier) {
  return std::u16string(identifier) + u"-" + std::u16string(kDescription);
}

bool isModuleDescription(std::u16string_view fileName) {
  if (!moduleIdentifier(fileName)) return false;
  std::u16string_view own = fileName.substr((*firstDashes(fileName))[2] + 1);
  return equalsIgnoringAsciiCase(own, kDescription);
}

}  // namespace quil::payload::archive
