#include "win/file_stream.h"

#include <windows.h>

#include <algorithm>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

constexpr std::int64_t kMostAvailable = 0x40000000;

// Closes a handle taken out of its owner; a failing close raises with the stream's name.
void closeHandle(ScopedHandle& handle, const std::u16string& name) {
  if (!handle.valid()) return;
  // Released before closing, so that a failed close is not tried again by the owner and a second
  // close() finds nothing to do.
  HANDLE raw = handle.release();
  if (!::CloseHandle(raw)) throwLastIoError(name);
}

}  // namespace

ScopedHandle openFile(const std::u16string& path, char mode) {
  DWORD access;
  DWORD creation;
  switch (mode) {
    case 'I':
      access = FILE_READ_DATA;
      creation = OPEN_EXISTING;
      break;
    case 'O':
      access = FILE_WRITE_DATA;
      creation = CREATE_ALWAYS;
      break;
    case 'A':
      // Without FILE_WRITE_DATA, Windows puts each write at the end of the file, so no seek is
      // needed first. OPEN_ALWAYS keeps the existing content, which CREATE_ALWAYS would discard.
      access = FILE_APPEND_DATA;
      creation = OPEN_ALWAYS;
      break;
    case 'R':
      access = GENERIC_READ;
      creation = OPEN_EXISTING;
      break;
    case 'W':
      access = GENERIC_READ | GENERIC_WRITE;
      creation = OPEN_ALWAYS;
      break;
    default:
      // Leaves before access and creation, still unset here, could be used.
      throw windowsIoError(ERROR_INVALID_ACCESS, path);
  }
  // Deleting is not shared, so others cannot delete or rename the file while this handle is open.
  HANDLE handle = ::CreateFileW(wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                creation, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throwLastIoError(path);
  return ScopedHandle(handle);
}

FileInput::FileInput(const std::u16string& path) : handle_(openFile(path, 'I')), name_(path) {}

FileInput::FileInput(ScopedHandle handle, std::u16string name)
    : handle_(std::move(handle)), name_(std::move(name)) {}

FileInput::~FileInput() = default;

void FileInput::checkOpen() const {
  if (!handle_.valid()) throw IoError(name_ + u": is closed");
}

std::int32_t FileInput::read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count) {
  checkOpen();
  // Also keeps a negative count from the cast below, where -1 would become 4294967295.
  if (count < 1) return 0;
  DWORD done = 0;
  if (!::ReadFile(handle_.get(), buffer + offset, static_cast<DWORD>(count), &done, nullptr)) {
    DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE) return -1;
    throw windowsIoError(code, name_);
  }
  // A successful read of 0 bytes, when at least 1 was asked for, marks the end of a file.
  return done == 0 ? -1 : static_cast<std::int32_t>(done);
}

std::int32_t FileInput::readByte() {
  std::uint8_t byte = 0;
  // With a count of 1 the read gives 1 or -1, or raises. The byte is unsigned, so 0xFF comes back
  // as 255 and cannot be mistaken for the end.
  return read(&byte, 0, 1) < 0 ? -1 : byte;
}

std::int64_t FileInput::available() {
  checkOpen();
  // A pipe has no size or position, so the bytes waiting in it are counted instead, without
  // removing them.
  if (::GetFileType(handle_.get()) == FILE_TYPE_PIPE) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(handle_.get(), nullptr, 0, nullptr, &waiting, nullptr)) {
      DWORD code = ::GetLastError();
      // The writer has gone: nothing waits, and the next read reports the end.
      if (code == ERROR_BROKEN_PIPE) return 0;
      throw windowsIoError(code, name_);
    }
    return std::min<std::int64_t>(waiting, kMostAvailable);
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle_.get(), &size)) throwLastIoError(name_);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER position;
  // Moving by zero from the current position changes nothing and reports where the stream stands.
  if (!::SetFilePointerEx(handle_.get(), zero, &position, FILE_CURRENT)) throwLastIoError(name_);
  // Size 100 at position 30 gives 70. A position past the end, possible when the file has been cut
  // short meanwhile, gives 0 instead of a negative count.
  return std::clamp<std::int64_t>(size.QuadPart - position.QuadPart, 0, kMostAvailable);
}

std::int32_t FileInput::read(std::uint8_t* into, std::int32_t count) {
  return std::max(read(into, 0, count), 0);
}

void FileInput::close() { closeHandle(handle_, name_); }

FileOutput::FileOutput(const std::u16string& path, bool append)
    : handle_(openFile(path, append ? 'A' : 'O')), name_(path) {}

FileOutput::~FileOutput() = default;

void FileOutput::checkOpen() const {
  if (!handle_.valid()) throw IoError(name_ + u": is closed");
}

namespace {

// A disk file takes fewer bytes than offered only when the disk (or the user's quota) is full. The
// message says so once and leaves the file's name to the message that reports it.
IoError diskFullError(DWORD written, std::int32_t count) {
  return IoError(u"the disk is full (wrote " + decimalText(written) + u" of " + decimalText(count) +
                 u" bytes)");
}

}  // namespace

void FileOutput::write(const std::uint8_t* bytes, std::int32_t offset, std::int32_t count) {
  checkOpen();
  if (count < 1) return;
  // Large buffers go to the system in pieces, as CopyFileW copies: one call of many megabytes is
  // what waits longest when the system must first find fresh memory for the file's pages.
  constexpr DWORD kPiece = 64 * 1024;
  const std::uint8_t* next = bytes + offset;
  DWORD done = 0;
  while (done < static_cast<DWORD>(count)) {
    const DWORD piece = std::min(kPiece, static_cast<DWORD>(count) - done);
    DWORD written = 0;
    if (!::WriteFile(handle_.get(), next + done, piece, &written, nullptr)) {
      DWORD code = ::GetLastError();
      if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
        throw diskFullError(done + written, count);
      throw windowsIoError(code, name_);
    }
    done += written;
    if (written != piece) throw diskFullError(done, count);
  }
}

void FileOutput::flush() {
  if (!handle_.valid()) return;
  if (!::FlushFileBuffers(handle_.get())) throwLastIoError(name_);
}

void FileOutput::close() { closeHandle(handle_, name_); }

}  // namespace quil::win
