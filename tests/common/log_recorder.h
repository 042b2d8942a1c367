// A log target for tests: keeps every record it receives while it is installed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/log_target.h"

namespace quil::test {

// One received record, copied into strings of its own. An absent description or tag stays nullopt,
// distinct from an empty one.
struct RecordedLog {
  LogValue::Kind kind = LogValue::Kind::kNone;
  std::u16string message;  // the text, the error's message, or what a loggable wrote
  std::optional<std::u16string> description;
  std::uint32_t level = 0;
  std::optional<std::u16string> tag;
};

class LogRecorder : public LogTarget {
 public:
  // The target is installed in the constructor's body, when the mutex and the list already exist,
  // so a record arriving at once finds them ready.
  LogRecorder() : previous_(logTarget()) { setLogTarget(this); }
  ~LogRecorder() override { setLogTarget(previous_); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override {
    RecordedLog record;
    record.kind = message.kind();
    switch (message.kind()) {
      case LogValue::Kind::kText:
        record.message = message.text();
        break;
      case LogValue::Kind::kError:
        record.message = message.error()->message();
        break;
      case LogValue::Kind::kLoggable:
        message.loggable()->appendTo(record.message);
        break;
      case LogValue::Kind::kNone:
        break;
    }
    if (description) record.description = std::u16string(*description);
    record.level = level;
    if (tag) record.tag = std::u16string(*tag);
    // Locked only now, so that appendTo of a loggable runs without the mutex and may itself log
    // without a deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(std::move(record));
  }

  std::vector<RecordedLog> records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, which stays valid while other threads go on logging.
    return records_;
  }
  // The records with this tag.
  std::vector<RecordedLog> withTag(std::u16string_view tag) const {
    // Filters the copy from records(), so the lock is not held here. Records without a tag never
    // match, not even an empty `tag`.
    std::vector<RecordedLog> found;
    for (const RecordedLog& r : records()) {
      if (r.tag && *r.tag == tag) found.push_back(r);
    }
    return found;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  // Put back by the destructor; recorders that overlap must therefore end in reverse order.
  LogTarget* previous_;
  mutable std::mutex mutex_;
  std::vector<RecordedLog> records_;
};

}  // namespace quil::test
