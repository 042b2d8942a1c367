// Arbitrary UTF-16 text through every parser entry point. Besides not crashing or hanging, the
// throwing and the fallback variants must agree, and every accepted value must read back from
// its grouped and compact texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/errors.h"
#include "support/number_parser.h"
#include "support/value_format.h"

namespace {

constexpr std::int32_t kIntFallback = -0x5EED;
constexpr std::int64_t kLongFallback = -0x5EED5EED;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);

  bool intOk = true;
  std::int32_t i = 0;
  try {
    i = quil::parseInt(text);
  } catch (const quil::FormatError&) {
    intOk = false;
  }
  std::int32_t iOr = quil::parseIntOr(text, kIntFallback);
  require(intOk ? iOr == i : iOr == kIntFallback);
  if (intOk) {
    require(quil::parseInt(quil::formatGrouped(i)) == i);
    require(quil::parseInt(quil::formatCompact(i)) == i);
  }

  bool longOk = true;
  std::int64_t l = 0;
  try {
    l = quil::parseLong(text);
  } catch (const quil::FormatError&) {
    longOk = false;
  }
  std::int64_t lOr = quil::parseLongOr(text, kLongFallback);
  require(longOk ? lOr == l : lOr == kLongFallback);
  if (longOk) {
    require(quil::parseLong(quil::formatGrouped(l)) == l);
    require(quil::parseLong(quil::formatCompact(l)) == l);
  }
  // A decimal text that fits 32 bits means the same number in 64 bits, except where "0Z" starts
  // the base-32 form of 64-bit numbers ("0Z" alone is 0 with a metric suffix as an int).
  bool base32 = text.size() >= 2 && text[0] == u'0' && (text[1] == u'Z' || text[1] == u'z');
  if (intOk && !base32 && text.find(u'x') == std::u16string::npos &&
      text.find(u'X') == std::u16string::npos) {
    require(longOk && l == i);
  }

  try {
    quil::parseBoolean(text);
  } catch (const quil::FormatError&) {
  }
  return 0;
}
