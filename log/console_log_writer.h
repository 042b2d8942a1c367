// The console sink: ERROR records go to standard error (standard output flushed first so that the
// two keep their order), all others to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "log/console_stream.h"

namespace quil {

class ConsoleLogWriter {
 public:
  using Render = std::function<void(std::u16string& buffer)>;

  // `beforeFirstRecord` is called once, before the first record is rendered.
  ConsoleLogWriter(ConsoleStream& output, ConsoleStream& error,
                   std::function<void()> beforeFirstRecord = {});

  // Writes one record of the given level; failures of the streams reach the caller.
  void write(std::uint32_t level, const Render& render);
  // Standard output, then standard error.
  void flush();

 private:
  static constexpr std::int32_t kMaxLevel = 100;

  std::recursive_mutex lock_;
  ConsoleStream& output_;
  ConsoleStream& error_;
  std::function<void()> beforeFirstRecord_;
  bool firstRecord_ = true;
  std::u16string text_;
};

}  // namespace quil
