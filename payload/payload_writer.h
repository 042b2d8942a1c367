// Writes the records of a payload archive as files into a folder, with the Abort/Retry/Ignore
// question for a file that cannot be written and every file a change of the installation's
// journal.
#pragma once

#include "payload/archive/payload_archive.h"
#include "payload/install_journal.h"
#include "payload/question.h"
#include "win/file_path.h"

namespace quil::payload {

// Writes every remaining record into `directory`, each straight from the archive's buffer.
// True when the end of the archive was reached; false when `ask` answered Abort to
// "ErrorWritingFile" (the caller then undoes the journal). A file given up with Ignore is left as
// it was. A malformed record is a FormatError that is not caught here; the installation checks
// the payload before it changes anything.
bool writeArchive(const win::FilePath& directory, archive::PayloadArchive& archive,
                  payload::InstallJournal& journal, const AskQuestion& ask);

}  // namespace quil::payload
