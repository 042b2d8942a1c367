// Byte streams on files: opening by mode, FileInput (a ByteStream for QuilBuffer::fill) and
// FileOutput. Each stream remembers the path text as its name for messages; Windows failures
// raise WindowsIoError carrying that name.
#pragma once

#include <cstdint>
#include <string>

#include "support/quil_buffer.h"
#include "win/file_path.h"
#include "win/scoped_handle.h"

namespace quil::win {

// Opens a file, shared for reading and writing:
//   'I' read data, existing file      'O' write data, new or truncated file
//   'A' append data, created if new   'R' generic read, existing file
//   'W' generic read and write, created if new
// Any other mode fails with ERROR_INVALID_ACCESS without asking Windows.
ScopedHandle openFile(const std::u16string& path, char mode);

class FileInput : public ByteStream {
 public:
  explicit FileInput(const FilePath& path) : FileInput(path.toString()) {}
  explicit FileInput(const std::u16string& path);
  // Reads from a handle already open (a pipe end, say), named `name` in messages.
  FileInput(ScopedHandle handle, std::u16string name);
  ~FileInput() override;  // closes quietly when still open
  FileInput(FileInput&&) = default;
  FileInput& operator=(FileInput&&) = default;

  const std::u16string& name() const { return name_; }
  bool isOpen() const { return handle_.valid(); }

  // Up to `count` bytes into buffer[offset...]; -1 at the end of the file (also when the
  // writing end of a pipe was closed); 0 for a count below 1.
  std::int32_t read(std::uint8_t* buffer, std::int32_t offset, std::int32_t count);
  // 0 to 255, or -1 at the end.
  std::int32_t readByte();
  // ByteStream: bytes readable without waiting (a file: size minus position, at most 1 GiB).
  std::int64_t available() override;
  // ByteStream: the number read, 0 at the end.
  std::int32_t read(std::uint8_t* into, std::int32_t count) override;
  // Closes the handle once; a failing close raises.
  void close();

 private:
  void checkOpen() const;

  ScopedHandle handle_;
  std::u16string name_;
};

class FileOutput {
 public:
  // Appends to the file (created when missing) or makes a new or truncated one.
  FileOutput(const FilePath& path, bool append) : FileOutput(path.toString(), append) {}
  FileOutput(const std::u16string& path, bool append);
  ~FileOutput();  // closes quietly when still open
  FileOutput(FileOutput&&) = default;
  FileOutput& operator=(FileOutput&&) = default;

  const std::u16string& name() const { return name_; }
  bool isOpen() const { return handle_.valid(); }

  // Writes all `count` bytes of bytes[offset...], straight from there in pieces of 64 KB. A full
  // disk (a short write, or the call failing for want of room) raises IoError "the disk is full
  // (wrote N of M bytes)" with the bytes of the whole call; another failure raises WindowsIoError
  // with the stream's name.
  void write(const std::uint8_t* bytes, std::int32_t offset, std::int32_t count);
  void write(const Bytes& bytes) {
    write(bytes.data(), 0, static_cast<std::int32_t>(bytes.size()));
  }
  // Asks Windows to write its buffers to the disk; nothing when closed.
  void flush();
  void close();

 private:
  void checkOpen() const;

  ScopedHandle handle_;
  std::u16string name_;
};

}  // namespace quil::win
