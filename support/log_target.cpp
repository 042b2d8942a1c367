#include "support/log_target.h"

#include <atomic>
#include <cstdio>

#include "support/message_codes.h"
#include "support/text_codecs.h"

namespace quil {
namespace {
std::atomic<LogTarget*> gTarget{nullptr};
}  // namespace

LogTarget* logTarget() { return gTarget.load(std::memory_order_acquire); }
// The release store pairs with the acquire load in logTarget: a thread that sees the pointer also
// sees the target as it was built before the call. The pointer is not owned here.
void setLogTarget(LogTarget* target) { gTarget.store(target, std::memory_order_release); }

void logError(const LogValue& message, OptionalText description, OptionalText tag) {
  if (LogTarget* t = logTarget()) {
    t->log(message, description, kLogError, tag);
    return;
  }
  std::u16string text;
  switch (message.kind()) {
    case LogValue::Kind::kNone:
      text = u"(null)";
      break;
    case LogValue::Kind::kText:
      text = message.text();
      break;
    case LogValue::Kind::kError:
      text = message.error()->message();
      break;
    case LogValue::Kind::kLoggable:
      // A value that throws while writing itself must not lose the report; what it had appended so
      // far stays, followed by the marker.
      try {
        message.loggable()->appendTo(text);
      } catch (...) {
        text += u" (failed to convert to text)";
      }
      break;
  }
  std::string line = "ERROR during init: " + encodeUtf8String(description.value_or(u"")) + "\r\n" +
                     encodeUtf8String(text) + "\r\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void check(bool condition, const LogValue& message) {
  if (!condition) logError(message, msg::checkFailed, msg::checkTag);
}

void failCheckNotNull(std::u16string_view message) {
  AssertionError error{std::u16string(message)};
  logError(error, msg::checkFailed, msg::checkTag);
  throw error;
}

}  // namespace quil
