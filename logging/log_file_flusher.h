// Flushes the operating-system buffers of a log file on a thread of its own, so that the thread
// that logs never waits for the disk. A flush can take long: on a file system that journals in
// order (ext4 under Wine), making the log file durable also writes out what the installation
// wrote before it, a payload of many megabytes. The writer still puts every record into the file
// in order, on its own thread; only the wait for the disk moves here.
#pragma once

#include <cstdint>
#include <memory>

namespace quil::logging {

class LogFileFlusher {
 public:
  // Flushes the operating-system buffers of `handle`; false with `error` set when that failed.
  using Flush = bool (*)(void* handle, std::uint32_t& error);

  // `flush` is FlushFileBuffers when null (tests give one that fails).
  explicit LogFileFlusher(Flush flush = nullptr);
  // Ends the thread once the flush it is doing (if any) is done; does not wait for it.
  ~LogFileFlusher();
  LogFileFlusher(const LogFileFlusher&) = delete;
  LogFileFlusher& operator=(const LogFileFlusher&) = delete;

  // Asks for a flush of `handle` that starts after this call, and returns at once; requests
  // made while a flush is under way are served by one more flush after it. The thread starts
  // with the first request; when it cannot be started, the flush is done here.
  void request(void* handle);
  // Waits until no flush is asked for or under way. Returns the error code of the first flush
  // that failed since the last call of `finish` or `takeFailure` (0 when none failed).
  std::uint32_t finish();
  // The same error code without waiting (0 when none failed so far).
  std::uint32_t takeFailure();

  // The flush of the operating system: FlushFileBuffers.
  static bool flushFileBuffers(void* handle, std::uint32_t& error);

 private:
  struct State;
  // The thread's loop: one flush after another while they are asked for.
  static void serve(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace quil::logging
