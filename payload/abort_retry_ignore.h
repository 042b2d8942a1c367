// The Abort/Retry/Ignore question of a step that the user may have tried again: a file or a
// shortcut that cannot be written, a folder that cannot be found. A silent run answers Abort.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "payload/install_journal.h"
#include "payload/question.h"
#include "payload/settings/localized_message.h"

namespace quil::payload {

enum class AbortRetryIgnore { kAbort, kRetry, kIgnore };

// Asks `message` with the buttons Abort, Retry and Ignore (MB_ABORTRETRYIGNORE, silent answer
// IDABORT). An answer that is none of the three counts as `otherAnswer`.
AbortRetryIgnore askAbortRetryIgnore(const AskQuestion& ask, const settings::Message& message,
                                     AbortRetryIgnore otherAnswer);

enum class WriteOutcome { kWritten, kIgnored, kAborted };

// Runs `write`, whose changes go through `journal`, until it returns normally. When it raises an
// IoError, the failure is logged at INFO (`failureCode` followed by `path` in quotes, with the
// error's text, under `tag`), what that attempt changed is undone, and "ErrorWritingFile" is
// asked with `path` and the error's text: Retry runs `write` again, Ignore gives this one up, any
// other answer aborts. Other errors propagate.
WriteOutcome writeOrAsk(const AskQuestion& ask, payload::InstallJournal& journal,
                        const std::u16string& path, const std::function<void()>& write,
                        std::u16string_view failureCode, std::u16string_view tag);

}  // namespace quil::payload
