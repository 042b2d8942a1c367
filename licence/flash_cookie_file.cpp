// Reading one shared-object file of a Flash store as text.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "licence/flash_cookie_scanner.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "win/file_stream.h"
#include "win/system_error.h"

namespace quil::licence {

std::u16string readFlashCookieText(const win::FilePath& file) {
  win::ScopedHandle handle = win::openFile(file.toString(), 'R');
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle.get(), &size)) win::throwLastIoError(file.toString());
  if (size.QuadPart > kFlashCookieMaxLength) throw IoError(u"File too long");
  const auto expected = static_cast<std::int32_t>(size.QuadPart);

  win::FileInput input(std::move(handle), file.toString());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(expected));
  std::int32_t total = 0;
  while (total < expected) {
    const std::int32_t count = input.read(bytes.data(), total, expected - total);
    if (count < 0) break;
    total += count;
  }
  // A page may rewrite its shared object while the installer reads it.
  if (total != expected || input.readByte() != -1) throw IoError(u"Unexpected length of file");
  input.close();
  return decodeUtf8(bytes.data(), 0, bytes.size());
}

}  // namespace quil::licence
