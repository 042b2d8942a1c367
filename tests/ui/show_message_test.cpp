// The localized message boxes without a window: the silent answers, what is logged, and the
// message box's refusal to show a box without text or caption.
#include "ui/show_message.h"

#include <gtest/gtest.h>

#include "payload/archive/payload_archive.h"
#include "payload/install_journal.h"
#include "payload/payload_writer.h"
#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "ui/message_box.h"
#include "win/file_path.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::ui {
namespace {

std::shared_ptr<payload::settings::SettingsResource> settingsOfTest() {
  auto settings = std::make_shared<payload::settings::SettingsResource>();
  settings->environmentName = u"TEST";
  settings->texts = {{u"Reinstall", u"Farview HD\u2122 App is already installed. Reinstall?"},
                     {u"ErrorWritingFile", u"Could not write file %1: %2"},
                     {u"InstallDialogCaption", u"Farview HD\u2122 App"}};
  return settings;
}

// The run's way of asking, in a silent run.
TEST(ShowMessageTest, SilentRunsAnswerWithoutAWindow) {
  payload::AskQuestion ask = messageBoxQuestions(settingsOfTest(), true);
  quil::test::LogRecorder log;
  EXPECT_EQ(
      ask(payload::settings::LocalizedMessage(u"Reinstall", {u"TEST"}), MB_YESNOCANCEL, IDYES),
      IDYES);
  EXPECT_EQ(
      ask(payload::settings::LocalizedMessage(u"ErrorWritingFile", {u"C:\\a.dll", u"[32] in use"}),
          MB_ABORTRETRYIGNORE, IDABORT),
      IDABORT);
  std::vector<std::u16string> messages;
  for (const auto& r : log.records()) {
    if (r.level == kLogInfo) messages.push_back(r.message);
  }
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      (std::u16string(msg::messageShown) + u"\"ErrorWritingFile\"" +
                       msg::messageReads + u"\"Could not write file C:\\a.dll: [32] in use\"")),
            messages.end());
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), (std::u16string(msg::silentAnswer) + u"Yes")),
      messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), (std::u16string(msg::silentAnswer) + u"3")),
            messages.end());
}

// A silent run's answer to a file that cannot be written stops the payload writer at that file,
// and the journal takes back what it wrote before.
TEST(ShowMessageTest, ASilentRunAbortsThePayloadWriterAtAFileItCannotWrite) {
  quil::test::TempFolder scratch;
  const win::FilePath folder(win::fromWide(scratch.path().c_str()));
  const win::FilePath held(folder, u"b.dll");
  win::ScopedHandle handle(::CreateFileW(win::wide(held.toString()), GENERIC_READ | GENERIC_WRITE,
                                         0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(handle.valid());
  QuilBuffer records;
  for (const char16_t* name : {u"a.txt", u"b.dll", u"c.txt"})
    payload::archive::appendEntry(records, name, payload::archive::kNoPayloadTime, Bytes{'x'});
  payload::archive::PayloadArchive archive(std::move(records));
  payload::InstallJournal journal;
  quil::test::LogRecorder log;

  EXPECT_FALSE(
      payload::writeArchive(folder, archive, journal, messageBoxQuestions(settingsOfTest(), true)));
  EXPECT_TRUE(win::FilePath(folder, u"a.txt").exists());
  EXPECT_FALSE(win::FilePath(folder, u"c.txt").exists());
  journal.undo();
  EXPECT_FALSE(win::FilePath(folder, u"a.txt").exists());
}

TEST(ShowMessageTest, MissingKeyIsShownAsKeyAndArguments) {
  quil::test::LogRecorder log;
  EXPECT_EQ(showMessage(payload::settings::LocalizedMessage(u"NoSuchKey", {u"a", u"b"}),
                        *settingsOfTest(), true, MB_OK, 0),
            0);
  bool error = false, shown = false;
  for (const auto& r : log.records()) {
    error = error || r.level == kLogError;
    shown = shown || r.message == (std::u16string(msg::messageShown) + u"\"NoSuchKey\"" +
                                   msg::messageReads + u"\"NoSuchKey {a,b}\"");
  }
  EXPECT_TRUE(error);
  EXPECT_TRUE(shown);
}

TEST(ShowMessageTest, AnswerNames) {
  // IDABORT (3) and IDIGNORE (5) have no name and come out as digits, as does 0, which no button
  // returns.
  const std::pair<int, std::u16string_view> cases[] = {
      {IDOK, u"Ok"},    {IDCANCEL, u"Cancel"}, {IDABORT, u"3"}, {IDRETRY, u"Retry"},
      {IDIGNORE, u"5"}, {IDYES, u"Yes"},       {IDNO, u"No"},   {0, u"0"},
  };
  for (const auto& [answer, name] : cases) EXPECT_EQ(answerName(answer), name);
}

TEST(MessageBoxTest, NoTextOrNoCaptionShowsNothing) {
  // The result 0 differs from each button's id, so a caller can tell that no box was shown.
  EXPECT_EQ(messageBox(nullptr, std::nullopt, u"caption", MB_OK), 0);
  EXPECT_EQ(messageBox(nullptr, u"text", std::nullopt, MB_OK), 0);
}

}  // namespace
}  // namespace quil::ui
