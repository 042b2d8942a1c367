// The localized message boxes without a window: the silent answers, what is logged, and the
// message box's refusal to show a box without text or caption.
#include "ui/show_message.h"

#include <gtest/gtest.h>

#include "tests/common/log_recorder.h"
#include "ui/message_box.h"

namespace quil::ui {
namespace {

std::shared_ptr<resources::SettingsResource> settingsOfTest() {
  auto settings = std::make_shared<resources::SettingsResource>();
  settings->environmentName = u"TEST";
  settings->texts = {{u"Reinstall", u"Farview HD\u2122 App is already installed. Reinstall?"},
                     {u"ErrorWritingFile", u"Could not write file %1: %2"},
                     {u"InstallDialogCaption", u"Farview HD\u2122 App"}};
  return settings;
}

// The run's way of asking, in a silent run.
TEST(ShowMessageTest, SilentRunsAnswerWithoutAWindow) {
  resources::AskQuestion ask = messageBoxQuestions(settingsOfTest(), true);
  quil::test::LogRecorder log;
  EXPECT_EQ(ask(LocalizedMessage(u"Reinstall", {u"TEST"}), MB_YESNOCANCEL, IDYES), IDYES);
  EXPECT_EQ(ask(LocalizedMessage(u"ErrorWritingFile", {u"C:\\a.dll", u"[32] in use"}),
                MB_ABORTRETRYIGNORE, IDABORT),
            IDABORT);
  std::vector<std::u16string> messages;
  for (const auto& r : log.records()) {
    if (r.level == kLogInfo) messages.push_back(r.message);
  }
  EXPECT_NE(
      std::find(messages.begin(), messages.end(),
                u"{%]kU1\"ErrorWritingFile\"{%]kU2\"Could not write file C:\\a.dll: [32] in use\""),
      messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), u"{%]kU3Yes"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), u"{%]kU33"), messages.end());
}

TEST(ShowMessageTest, MissingKeyIsShownAsKeyAndArguments) {
  quil::test::LogRecorder log;
  EXPECT_EQ(
      showMessage(LocalizedMessage(u"NoSuchKey", {u"a", u"b"}), *settingsOfTest(), true, MB_OK, 0),
      0);
  bool error = false, shown = false;
  for (const auto& r : log.records()) {
    error = error || r.level == kLogError;
    shown = shown || r.message == u"{%]kU1\"NoSuchKey\"{%]kU2\"NoSuchKey {a,b}\"";
  }
  EXPECT_TRUE(error);
  EXPECT_TRUE(shown);
}

TEST(ShowMessageTest, AnswerNames) {
  const std::pair<int, std::u16string_view> cases[] = {
      {IDOK, u"Ok"},    {IDCANCEL, u"Cancel"}, {IDABORT, u"3"}, {IDRETRY, u"Retry"},
      {IDIGNORE, u"5"}, {IDYES, u"Yes"},       {IDNO, u"No"},   {0, u"0"},
  };
  for (const auto& [answer, name] : cases) EXPECT_EQ(answerName(answer), name);
}

TEST(MessageBoxTest, NoTextOrNoCaptionShowsNothing) {
  EXPECT_EQ(messageBox(nullptr, std::nullopt, u"caption", MB_OK), 0);
  EXPECT_EQ(messageBox(nullptr, u"text", std::nullopt, MB_OK), 0);
}

}  // namespace
}  // namespace quil::ui
