// A log target for tests that keeps the records logged while it is installed.
#pragma once

#include <string>
#include <vector>

#include "support/log_target.h"

namespace quil::testing {

struct LoggedRecord {
  std::u16string message;
  std::u16string description;
  std::uint32_t level;
  std::u16string tag;
};

class CapturedLog : public LogTarget {
 public:
  // previous_ is read before this object is installed, so the destructor can put the earlier
  // target back. Nested captures must therefore end in reverse order of their creation.
  CapturedLog() : previous_(logTarget()) { setLogTarget(this); }
  ~CapturedLog() override { setLogTarget(previous_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override {
    // A missing description or tag becomes an empty string, so a record cannot tell "not given"
    // from "given but empty".
    LoggedRecord r{{}, std::u16string(description.value_or(u"")), level,
                   std::u16string(tag.value_or(u""))};
    // Each kind is turned into text here, while the message is at hand. kNone leaves the text
    // empty, but the record is still added.
    switch (message.kind()) {
      case LogValue::Kind::kText: r.message = message.text(); break;
      case LogValue::Kind::kError: r.message = message.error()->message(); break;
      case LogValue::Kind::kLoggable: message.loggable()->appendTo(r.message); break;
      case LogValue::Kind::kNone: break;
    }
    records.push_back(std::move(r));
  }

  std::vector<LoggedRecord> records;

 private:
  LogTarget* previous_;
};

}  // namespace quil::testing
