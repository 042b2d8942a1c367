// The licence acceptance that a download page leaves in a Flash shared object. The file is not
// parsed as a shared object: it is taken as text and searched for three marked string values,
// each written as marker + value + "-quilend". The files are written by web pages, so anything
// may be in them; every malformed text ends in a FormatError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil::licence {

inline constexpr std::u16string_view kFlashCookiePrefix = u"quileula_preacc_";
inline constexpr std::u16string_view kFlashIdMarker = u"quileulaid-";
inline constexpr std::u16string_view kFlashUrlMarker = u"quilurl-";
inline constexpr std::u16string_view kFlashTimestampMarker = u"quiltimestamp-";
inline constexpr std::u16string_view kFlashValueEnd = u"-quilend";

struct FlashCookieValues {
  std::u16string id;
  std::u16string url;
  std::int64_t timestamp = 0;  // milliseconds since 1970-01-01 00:00 UTC
};

// The text between the first `marker` and the first "-quilend" from where the marker begins.
// FormatError "Found no " + marker + " value in flash cookie file. " without the marker,
// "Found no matching -quilend to value " + marker + " in flash cookie file. " without the end,
// and a FormatError as well when that end begins inside the marker itself.
std::u16string_view markedValue(std::u16string_view text, std::u16string_view marker);

// Identifier, address and time stamp, in that order (the first failure is the one raised). The
// time stamp is read by `parseLong`; its FormatError is raised as it is.
FlashCookieValues extractFlashCookieValues(std::u16string_view text);

// Whether a folder entry may hold a shared object of the download page: its name begins with
// "quileula_preacc_", or its first "#" is its last character (Flash keeps long names as a chain
// of folders whose names end with "#").
bool isFlashCookieCandidate(std::u16string_view name);

}  // namespace quil::licence
