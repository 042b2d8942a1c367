// Writes the records of a payload archive as files into a folder, with the Abort/Retry/Ignore
// question for a file that cannot be written and every written path in the rollback journal.
#pragma once

#include "resources/archive/payload_archive.h"
#include "resources/install_journal.h"
#include "resources/question.h"
#include "win/file_path.h"

namespace quil::resources {

// Writes every remaining record into `directory`, each straight from the archive's buffer.
// True when the end of the archive was reached; false when `ask` answered Abort to
// "ErrorWritingFile" (the caller then undoes the journal). A malformed record is a FormatError
// that is not caught here; the installation checks the payload before it changes anything.
bool writeArchive(const win::FilePath& directory, PayloadArchive& archive, InstallJournal& journal,
                  const AskQuestion& ask);

}  // namespace quil::resources
