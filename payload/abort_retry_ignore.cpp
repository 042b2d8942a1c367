#include "payload/abort_retry_ignore.h"

#include <windows.h>

#include "support/errors.h"
#include "support/log_target.h"

namespace quil::payload {

AbortRetryIgnore askAbortRetryIgnore(const AskQuestion& ask, const settings::Message& message,
                                     AbortRetryIgnore otherAnswer) {
  switch (ask(message, MB_ABORTRETRYIGNORE, IDABORT)) {
    case IDABORT:
      return AbortRetryIgnore::kAbort;
    case IDRETRY:
      return AbortRetryIgnore::kRetry;
    case IDIGNORE:
      return AbortRetryIgnore::kIgnore;
    default:
      return otherAnswer;
  }
}

WriteOutcome writeOrAsk(const AskQuestion& ask, payload::InstallJournal& journal,
                        const std::u16string& path, const std::function<void()>& write,
                        std::u16string_view failureCode, std::u16string_view tag) {
  for (;;) {
    const std::size_t attempt = journal.mark();
    try {
      write();
      return WriteOutcome::kWritten;
    } catch (const IoError& error) {
      log(std::u16string(failureCode) + inQuotes(path), error.message(), kLogInfo, tag);
      // A partly written file goes, a replaced one comes back, before the user is asked.
      journal.undo(attempt);
      switch (askAbortRetryIgnore(
          ask, payload::settings::LocalizedMessage(u"ErrorWritingFile", {path, error.message()}),
          AbortRetryIgnore::kAbort)) {
        case AbortRetryIgnore::kRetry:
          continue;
        case AbortRetryIgnore::kIgnore:
          return WriteOutcome::kIgnored;
        case AbortRetryIgnore::kAbort:
          return WriteOutcome::kAborted;
      }
    }
  }
}

}  // namespace quil::payload
