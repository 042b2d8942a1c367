/*
 * Asks Windows for the temporary folder and for temporary file names, and turns a zero result from
 * either call into an I/O error.
 */
#include "win/temp_files.h"

#include <windows.h>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
std::u16string tempDirectory() {
  DWORD needed = ::GetTempPathW(0, nullptr);
  if (needed == 0) throwLastIoError();
  std::u16string buffer(needed, u'\0');
  DWORD length = ::GetTempPathW(needed, wideMutable(buffer));
  if (length == 0) throwLastIoError();
  if (length > needed) {
    throw IoError(u"Unexpected lengths " + decimalText(needed) + u" and " + decimalText(length));
  }
  buffer.resize(length);
  return buffer;
}

std::optional<std::u16string> tempFileName(std::optional<std::u16string_view> folder,
                                           std::optional<std::u16string_view> prefix,
                                           std::uint32_t unique) {
  if (!folder || !prefix) return std::nullopt;
  std::u16string folderText(*folder);
  std::u16string prefixText(*prefix);
  wchar_t buffer[MAX_PATH + 1] = {};
  if (::GetTempFileNameW(wide(folderText), wide(prefixText), unique, buffer) == 0) {
    throwLastIoError(folderText);
  }
  return fromWide(buffer);
}

}  // namespace quil::win
