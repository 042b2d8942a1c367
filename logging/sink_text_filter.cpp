#include "logging/sink_text_filter.h"

#include <windows.h>

#include "logging/build_constants.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/scoped_handle.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::logging {
namespace {

std::vector<std::uint8_t> readHead(const std::u16string& path, std::size_t limit) {
  win::ScopedHandle file(::CreateFileW(win::wide(path), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) win::throwLastIoError();
  std::vector<std::uint8_t> bytes(limit);
  std::size_t total = 0;
  while (total < limit) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data() + total, static_cast<DWORD>(limit - total), &read,
                    nullptr)) {
      win::throwLastIoError();
    }
    if (read == 0) break;
    total += read;
  }
  bytes.resize(total);
  return bytes;
}

}  // namespace

std::unique_ptr<MessageTextMap> loadStringsFile(const std::u16string& path,
                                                std::u16string_view failureTag) {
  try {
    std::vector<std::uint8_t> bytes = readHead(path, MessageTextMap::kMaxFileBytes);
    return std::make_unique<MessageTextMap>(
        MessageTextMap::parse(bytes.data(), bytes.size(), path));
  } catch (const Error& error) {
    log(error, msg::stringsFileNotLoaded, kLogInfo, failureTag);
    return nullptr;
  }
}

const MessageTextMap* SinkTextFilter::get() {
  if (!tried_) {
    tried_ = true;
    if (kMessageTextsCoded) map_ = loadStringsFile(std::u16string(kStringsFileName), failureTag_);
  }
  return map_.get();
}

}  // namespace quil::logging
