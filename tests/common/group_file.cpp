#include "common/group_file.h"

#include <windows.h>

#include "app/generated_files.h"
#include "resources/archive/payload_archive.h"
#include "resources/payload_writer.h"
#include "win/file_path.h"
#include "win/install_journal.h"
#include "win/wide_text.h"

namespace quil::test {

bool writeGeneratedFiles(const std::wstring& folder, std::u16string_view environment) {
  PayloadArchive generated(generatedArchive(u"", environment));
  win::InstallJournal journal;
  // A file that cannot be written is not asked about: the answer is Abort.
  if (!resources::writeArchive(win::FilePath(win::fromWide(folder.c_str())), generated, journal,
                               [](const Message&, std::uint32_t, int) { return IDABORT; }))
    return false;
  journal.commit();
  return true;
}

}  // namespace quil::test
