// The two layouts of a log record: the file layout (CR LF line ends, a prefix on every line, a
// header line with number, time, level, thread and description) and the shorter console layout.
#pragma once

#include <string>

#include "logging/log_line_prefix.h"
#include "logging/log_record.h"
#include "logging/message_text_map.h"

namespace quil::logging {

// `filter` is the text filter of the sink: null for the identity, else the loaded map.
class FileRecordFormatter {
 public:
  // Appends the rendered record to `out`; every line, also the last empty one, carries the
  // prefix, and every line break is "\r\n". The sink appends the final "\r\n".
  void format(const MessageTextMap* filter, std::u16string& out, const LogRecord& record) const;
};

class ConsoleRecordFormatter {
 public:
  // Appends the rendered record to `out`, lines ending in "\n" as given; the sink appends "\n".
  void format(const MessageTextMap* filter, std::u16string& out, const LogRecord& record) const;
};

// Pieces shared by both layouts.
// The text of a message; `trim` removes characters up to U+0020 from both ends. A conversion
// that throws appends the "We got a throwable while logging an object" banner instead.
void appendMessageText(std::u16string& out, const LogValue& message, bool trim);

}  // namespace quil::logging
