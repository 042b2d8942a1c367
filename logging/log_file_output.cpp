#include "logging/log_file_output.h"

#include <windows.h>

#include <algorithm>

#include "logging/log_file_flusher.h"
#include "logging/stream_errors.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::logging {
LogFileOutput::LogFileOutput(std::u16string path, bool truncate, LogFileFlusher* flusher)
    : path_(std::move(path)), handle_(INVALID_HANDLE_VALUE), flushHandle_(INVALID_HANDLE_VALUE) {
  HANDLE handle =
      ::CreateFileW(win::wide(path_), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) win::throwLastIoError();
  if (!truncate) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(handle, zero, nullptr, FILE_END)) {
      DWORD code = ::GetLastError();
      ::CloseHandle(handle);
      throw win::windowsIoError(code);
    }
  }
  handle_ = handle;
  buffer_.reserve(kBufferSize);
  if (flusher != nullptr) {
    // The file is open for writing: a second opening for writing finds what the first made.
    flushHandle_ =
        ::CreateFileW(win::wide(path_), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (flushHandle_ != INVALID_HANDLE_VALUE) flusher_ = flusher;
  }
}

LogFileOutput::~LogFileOutput() {
  try {
    close();
  } catch (const Error&) {
    // The handle is closed; what the buffer held is lost with the failing file.
  }
}

void LogFileOutput::write(std::string_view bytes) {
  if (handle_ == INVALID_HANDLE_VALUE) throw IoError(u"Writer closed");
  if (bytes.size() < kBufferSize) {
    if (buffer_.size() + bytes.size() > kBufferSize) writeBuffer();
    buffer_.append(bytes);
  } else {
    writeBuffer();
    writeOut(bytes.data(), bytes.size());
  }
}

void LogFileOutput::flush() {
  if (handle_ == INVALID_HANDLE_VALUE) throw IoError(u"Writer closed");
  writeBuffer();
  if (flusher_ != nullptr) {
    checkFlushes();
    flusher_->request(flushHandle_);
    return;
  }
  if (!::FlushFileBuffers(handle_)) win::throwLastIoError();
}

void LogFileOutput::checkFlushes() {
  if (flusher_ == nullptr) return;
  if (std::uint32_t error = flusher_->takeFailure()) throw win::windowsIoError(error);
}

void LogFileOutput::finishFlushes() {
  if (flusher_ == nullptr) return;
  if (std::uint32_t error = flusher_->finish()) throw win::windowsIoError(error);
}

void LogFileOutput::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  struct Closer {
    LogFileOutput& output;
    ~Closer() { output.abandon(); }
  } closer{*this};
  writeBuffer();
  finishFlushes();
  // The last flush is the closer's own: when the file is closed, all of it is on the disk.
  if (!::FlushFileBuffers(handle_)) win::throwLastIoError();
}

void LogFileOutput::abandon() {
  buffer_.clear();
  if (flusher_ != nullptr) {
    // No flush may still use the handle when it is closed (and its value given to another).
    try {
      flusher_->finish();
    } catch (...) {
    }
    flusher_ = nullptr;
  }
  if (flushHandle_ != INVALID_HANDLE_VALUE) ::CloseHandle(flushHandle_);
  flushHandle_ = INVALID_HANDLE_VALUE;
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void LogFileOutput::writeBuffer() {
  if (buffer_.empty()) return;
  // Emptied also on failure: a failing file must not get the same bytes again.
  try {
    writeOut(buffer_.data(), buffer_.size());
  } catch (...) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void LogFileOutput::writeOut(const char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes + done, chunk, &written, nullptr)) win::throwLastIoError();
    if (written == 0) {
      throw shortWriteError(path_, static_cast<std::int64_t>(done),
                            static_cast<std::int64_t>(count));
    }
    done += written;
  }
}

}  // namespace quil::logging
