#include "common/group_file.h"

#include <windows.h>

#include "app/generated_files.h"
#include "payload/archive/payload_archive.h"
#include "payload/install_journal.h"
#include "payload/payload_writer.h"
#include "win/file_path.h"
#include "win/wide_text.h"

namespace quil::test {

bool writeGeneratedFiles(const std::wstring& folder, std::u16string_view environment) {
  payload::archive::PayloadArchive generated(app::generatedArchive(u"", environment));
  payload::InstallJournal journal;
  // A file that cannot be written is not asked about: the answer is Abort.
  if (!payload::writeArchive(
          win::FilePath(win::fromWide(folder.c_str())), generated, journal,
          [](const payload::settings::Message&, std::uint32_t, int) { return IDABORT; }))
    return false;
  journal.commit();
  return true;
}

}  // namespace quil::test
