#include "logging/console_stream.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "logging/stream_errors.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "win/system_error.h"

namespace quil::logging {
namespace {

std::mutex& consoleLock() {
  static std::mutex lock;
  return lock;
}

// The console handle both streams write to when they are not redirected.
HANDLE sharedConsole = nullptr;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void offerConsole(HANDLE handle) {
  std::lock_guard<std::mutex> guard(consoleLock());
  if (sharedConsole == nullptr) sharedConsole = handle;
}

HANDLE obtainConsole() {
  std::lock_guard<std::mutex> guard(consoleLock());
  if (sharedConsole != nullptr) return sharedConsole;
  // Fails harmlessly when the process already has a console; CONOUT$ then opens that one.
  ::AllocConsole();
  HANDLE console = ::CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) win::throwLastIoError();
  sharedConsole = console;
  return console;
}

}  // namespace

ConsoleStream::ConsoleStream(void* handle, std::u16string name)
    : handle_(handle), name_(std::move(name)) {
  bool missing = handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE;
  if (!missing && isConsole(handle_)) {
    ownConsole_ = true;
    offerConsole(handle_);
    return;
  }
  if (missing) return;
  DWORD type = ::GetFileType(handle_);
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    mode_ = Mode::kBytes;
    isDiskFile_ = type == FILE_TYPE_DISK;
  }
}

void ConsoleStream::write(std::u16string_view text) {
  if (text.empty()) return;
  if (mode_ == Mode::kConsole) {
    HANDLE console = ownConsole_ ? handle_ : obtainConsole();
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
      DWORD written = 0;
      if (!::WriteConsoleW(console, text.data() + done, chunk, &written, nullptr)) {
        win::throwLastIoError();
      }
      if (written == 0) {
        throw shortWriteError(name_, static_cast<std::int64_t>(done),
                              static_cast<std::int64_t>(text.size()));
      }
      done += written;
    }
    return;
  }
  bytes_ = encodeUtf8String(text);
  std::size_t done = 0;
  while (done < bytes_.size()) {
    DWORD written = 0;
    if (!::WriteFile(handle_, bytes_.data() + done, static_cast<DWORD>(bytes_.size() - done),
                     &written, nullptr)) {
      win::throwLastIoError();
    }
    if (written == 0) {
      throw shortWriteError(name_, static_cast<std::int64_t>(done),
                            static_cast<std::int64_t>(bytes_.size()));
    }
    done += written;
  }
}

void ConsoleStream::printLine(std::u16string_view text) {
  std::u16string line(text);
  line += u"\r\n";
  write(line);
}

void ConsoleStream::flush() {
  // On a pipe FlushFileBuffers waits until the reader has taken everything, which would stop the
  // installer behind a parent that reads only after it ended; nothing is buffered there anyway.
  if (isDiskFile_ && !::FlushFileBuffers(handle_)) win::throwLastIoError();
}

namespace {

// Made together, so that a console found on either handle serves both.
struct StandardStreams {
  ConsoleStream output;
  ConsoleStream error;
};

StandardStreams& standardStreams() {
  static StandardStreams streams{ConsoleStream(::GetStdHandle(STD_OUTPUT_HANDLE), u"(stdout)"),
                                 ConsoleStream(::GetStdHandle(STD_ERROR_HANDLE), u"(stderr)")};
  return streams;
}

}  // namespace

ConsoleStream& standardOutput() { return standardStreams().output; }
ConsoleStream& standardError() { return standardStreams().error; }

}  // namespace quil::logging
