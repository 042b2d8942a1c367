/*
 * Replaces a file's contents by way of one rename. writeOutputFile looks at what the target is,
 * fills a uniquely named file in the same folder, sets its mode, flushes and closes it, and only
 * then renames it. A guard object owns that file and deletes it on each way out before the rename
 * has succeeded.
 */
#include "tools/quil-pack/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "payload/source_files.h"
#include "support/errors.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

// Removes the new file unless it was renamed into place.
class NewFile {
 public:
  explicit NewFile(const fs::path& target) : name_(target.string() + ".XXXXXX.part") {
    // The 5 is the length of ".part", which mkstemps keeps while it fills in the six X's before
    // it; a different suffix needs a different number.
    fd_ = ::mkstemps(name_.data(), 5);
    if (fd_ < 0) {
      name_.clear();
      throw IoError(payload::pathText(target) + u": cannot create a new file beside it");
    }
  }
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  bool close() {
    int fd = fd_;
    // Forgotten before the close, so that the destructor does not close the same number again,
    // even when this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void kept() { name_.clear(); }

 private:
  std::string name_;
  int fd_ = -1;
};

bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again. A short one only moves `done`: with 4 of 10 bytes
    // written, the next call starts at byte 4 with 6 left.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t permissions(OutputMode mode) {
  // The umask can be read only by setting it, so it is put back at once. A mask of 022 gives 0755
  // for a program and 0644 for data.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return (mode == OutputMode::kProgram ? 0777 : 0666) & ~mask;
}

}  // namespace

void checkOutputPath(const fs::path& path) {
  std::error_code error;
  fs::file_type type = fs::status(path, error).type();
  if (type == fs::file_type::not_found || type == fs::file_type::regular) return;
  if (type == fs::file_type::none) throw IoError(payload::pathText(path) + u": cannot be examined");
  throw IoError(payload::pathText(path) + u": " + payload::fileKindText(type) +
                u", which an output file cannot replace");
}

void writeOutputFile(const fs::path& path, const Bytes& bytes, OutputMode mode) {
  checkOutputPath(path);
  NewFile file(path);
  if (!writeAll(file.fd(), bytes) || ::fchmod(file.fd(), permissions(mode)) != 0 ||
      ::fsync(file.fd()) != 0 || !file.close()) {
    throw IoError(payload::pathText(path) + u": cannot write the new file " +
                  payload::pathText(fs::path(file.name())));
  }
  if (::rename(file.name().c_str(), path.c_str()) != 0) {
    throw IoError(payload::pathText(path) + u": cannot put the new file in its place");
  }
  // The temporary name no longer exists after the rename, so the destructor must have nothing left
  // to delete.
  file.kept();
}

}  // namespace quil
