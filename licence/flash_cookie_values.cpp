#include "licence/flash_cookie_values.h"

#include "support/errors.h"
#include "support/number_parser.h"

namespace quil::licence {

namespace {
constexpr std::u16string_view kInFile = u" in flash cookie file. ";
}  // namespace

std::u16string_view markedValue(std::u16string_view text, std::u16string_view marker) {
  const std::size_t start = text.find(marker);
  if (start == std::u16string_view::npos) {
    throw FormatError(u"Found no " + std::u16string(marker) + u" value" + std::u16string(kInFile));
  }
  // The end is looked for from where the marker begins, so it may overlap the marker itself
  // ("quilurl-quilend"): such a value has no proper end.
  const std::size_t end = text.find(kFlashValueEnd, start);
  if (end == std::u16string_view::npos) {
    throw FormatError(u"Found no matching " + std::u16string(kFlashValueEnd) + u" to value " +
                      std::u16string(marker) + std::u16string(kInFile));
  }
  const std::size_t valueStart = start + marker.size();
  // Without this test the unsigned length below would wrap. In "quilurl-quilend" the end is at 7
  // but the value would start at 8; "quilurl--quilend" has both at 8 and yields an empty value.
  if (end < valueStart) {
    throw FormatError(u"The " + std::u16string(kFlashValueEnd) + u" of value " +
                      std::u16string(marker) + u" overlaps its marker" + std::u16string(kInFile));
  }
  return text.substr(valueStart, end - valueStart);
}

FlashCookieValues extractFlashCookieValues(std::u16string_view text) {
  FlashCookieValues values;
  values.id = std::u16string(markedValue(text, kFlashIdMarker));
  values.url = std::u16string(markedValue(text, kFlashUrlMarker));
  values.timestamp = parseLong(markedValue(text, kFlashTimestampMarker));
  return values;
}

bool isFlashCookieCandidate(std::u16string_view name) {
  if (name.starts_with(kFlashCookiePrefix)) return true;
  const std::size_t hash = name.find(u'#');
  // "abc#" passes with its "#" at 3 and size 4; "a#b#" fails, since its first "#" is at 1.
  return hash != std::u16string_view::npos && hash + 1 == name.size();
}

}  // namespace quil::licence
