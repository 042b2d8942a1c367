#include "resources/payload_writer.h"

#include "resources/abort_retry_ignore.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "win/file_operations.h"
#include "win/file_stream.h"

namespace quil::resources {
namespace {

constexpr std::u16string_view kTag = u"parc";

// Writes the record's contents as the whole file. An open that fails raises at once; a write or
// close that fails first deletes the partly written file.
void writeContents(const win::FilePath& file, const PayloadEntry& entry) {
  std::optional<win::FileOutput> out;
  out.emplace(file, false);
  try {
    out->write(entry.contents, 0, entry.size);
    out->close();
  } catch (const IoError&) {
    out.reset();  // closes the handle so that the file can be deleted
    try {
      win::deleteFile(file.toString());
    } catch (const IoError&) {
    }
    throw;
  }
}

}  // namespace

bool writeArchive(const win::FilePath& directory, PayloadArchive& archive, InstallJournal& journal,
                  const AskQuestion& ask) {
  while (!archive.atEnd()) {
    PayloadEntry entry = archive.readEntry();
    win::FilePath file(directory, entry.name);
    journal.append(file);
    WriteOutcome outcome = writeOrAsk(
        ask, file.toString(), [&] { writeContents(file, entry); }, u"{%]kR8", kTag);
    if (outcome == WriteOutcome::kAborted) return false;
    if (outcome == WriteOutcome::kWritten) {
      // A failed time stamp is not an error: the file keeps the time of writing.
      if (entry.time != kNoPayloadTime) file.setLastModified(entry.time);
      log(u"{%]kR9" + inQuotes(file.toString()), kLogInfo, kTag);
    }
    archive.skipContents(entry);
  }
  return true;
}

}  // namespace quil::resources
