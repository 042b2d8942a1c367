// Sinks and records for the log tests: a sink that keeps what it received, rendered the way the
// file sink renders it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "logging/log_sink.h"
#include "logging/record_formatters.h"

namespace quil::test {

// Keeps a copy of every record's plain fields and its file-layout text (with the writer's
// final "\r\n").
class CapturingSink : public logging::LogSink {
 public:
  struct Seen {
    std::int64_t sequence;
    std::uint32_t level;
    std::u16string tag;
    std::u16string description;
    std::u16string fileText;
    bool exception;
  };
  void write(const logging::LogRecord& record) override {
    std::u16string text;
    logging::FileRecordFormatter().format(filter, text, record);
    text += u"\r\n";
    seen.push_back({record.sequence, record.level, record.tag, record.description, text,
                    record.exception != nullptr});
    if (onWrite) onWrite(record);
  }
  const logging::MessageTextMap* filter = nullptr;
  std::function<void(const logging::LogRecord&)> onWrite;
  std::vector<Seen> seen;
};

inline logging::LogRecord makeRecord(std::u16string tag, const LogValue& message,
                                     std::u16string description = u"") {
  logging::LogRecord record;
  record.sequence = 12;
  record.time = 1425284130250;  // 2015-03-02 08:15:30.250 UTC
  record.level = kLogInfo;
  record.thread = u"Main-1";
  record.context = u"Main";
  record.tag = std::move(tag);
  record.description = std::move(description);
  record.message = message;
  if (message.kind() == LogValue::Kind::kError) record.exception = message.error();
  return record;
}

}  // namespace quil::test
