#include "payload/payload_writer.h"

#include "payload/abort_retry_ignore.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_stream.h"

namespace quil::payload {
namespace {

constexpr std::u16string_view kTag = u"parc";

// Writes the record's contents as the whole file. A failure raises with the file closed, so
// that the journal can take the partly written file back.
void writeContents(payload::InstallJournal& journal, const win::FilePath& file,
                   const archive::PayloadEntry& entry) {
  win::FileOutput out = journal.createFile(file);
  out.write(entry.contents, 0, entry.size);
  out.close();
}

}  // namespace

bool writeArchive(const win::FilePath& directory, archive::PayloadArchive& archive,
                  payload::InstallJournal& journal, const AskQuestion& ask) {
  while (!archive.atEnd()) {
    payload::archive::PayloadEntry entry = archive.readEntry();
    win::FilePath file(directory, entry.name);
    WriteOutcome outcome = writeOrAsk(
        ask, journal, file.toString(), [&] { writeContents(journal, file, entry); },
        msg::payloadFileNotWritten, kTag);
    if (outcome == WriteOutcome::kAborted) return false;
    if (outcome == WriteOutcome::kWritten) {
      // A failed time stamp is not an error: the file keeps the time of writing.
      if (entry.time != payload::archive::kNoPayloadTime) file.setLastModified(entry.time);
      log(msg::payloadFileWritten + inQuotes(file.toString()), kLogInfo, kTag);
    }
    archive.skipContents(entry);
  }
  return true;
}

}  // namespace quil::payload
