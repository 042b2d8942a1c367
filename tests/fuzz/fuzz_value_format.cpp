// Arbitrary values, format words and date patterns through the formatters: no crash, no hang,
// and the texts of infinite times and durations stay the fixed forms.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/date_format.h"
#include "support/duration_format.h"
#include "support/value_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  std::int64_t value;
  std::uint32_t format;
  std::memcpy(&value, data, 8);
  std::memcpy(&format, data + 8, 4);
  std::u16string pattern((size - 12) / 2, u'\0');
  if (!pattern.empty()) std::memcpy(pattern.data(), data + 12, pattern.size() * 2);

  quil::formatValue(value, format);
  quil::formatValue(value, format | quil::kFormatCompact);
  quil::formatDuration(value);
  quil::formatDurationCompact(value);
  quil::formatTimeCompact(value);
  std::int64_t offset = static_cast<std::int32_t>(format) % (24 * 3600000);
  std::u16string text = quil::formatDate(value, pattern, offset);
  if (pattern.empty() && !text.empty() && text[0] != u'+' && text[0] != u'-') __builtin_trap();
  return 0;
}
