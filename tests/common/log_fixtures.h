// Helpers of the log sink tests: a scratch folder with files of set ages, a clock the test
// drives, and a log target that keeps what the sinks report about themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logging/log_clock.h"
#include "support/log_target.h"

namespace quil::test {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class LogFolder {
 public:
  LogFolder();
  ~LogFolder();
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  // The folder with a trailing backslash.
  const std::u16string& path() const { return path_; }
  // Writes `content` into `name` and sets its modification time (ms since 1970).
  void makeFile(const std::u16string& name, const std::string& content, std::int64_t modified);
  std::vector<std::u16string> names() const;  // sorted
  bool exists(const std::u16string& name) const;
  std::string read(const std::u16string& name) const;

 private:
  std::u16string path_;
};

// While it lives, the log clock reads `now`, which the test sets.
class ManualClock {
 public:
  explicit ManualClock(std::int64_t start);
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  static inline std::int64_t now = 0;

 private:
  logging::LogClockSource previous_;
};

struct CapturedRecord {
  std::u16string message;
  std::u16string description;
  std::uint32_t level;
  std::u16string tag;
};

// While it lives, records logged through quil::log are kept here.
class CapturingTarget : public LogTarget {
 public:
  CapturingTarget();
  ~CapturingTarget() override;
  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override;
  std::vector<CapturedRecord> records;

 private:
  LogTarget* previous_;
};

}  // namespace quil::test
