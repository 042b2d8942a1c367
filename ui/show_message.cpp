#include "ui/show_message.h"

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "ui/message_box.h"

namespace quil::ui {
namespace {

constexpr std::u16string_view kTag = u"pmsg";

}  // namespace

std::u16string answerName(int answer) {
  switch (answer) {
    case IDOK:
      return u"Ok";
    case IDCANCEL:
      return u"Cancel";
    case IDRETRY:
      return u"Retry";
    case IDYES:
      return u"Yes";
    case IDNO:
      return u"No";
    default:
      return decimalText(answer);
  }
}

int showMessage(const payload::settings::Message& message,
                const payload::settings::SettingsResource& settings, bool silent,
                std::uint32_t type, int silentAnswer) {
  std::u16string text = message.resolve(settings.texts);
  log(msg::messageShown + inQuotes(message.name()) + msg::messageReads + inQuotes(text), kLogInfo,
      kTag);
  if (silent) {
    log(msg::silentAnswer + answerName(silentAnswer), kLogInfo, kTag);
    return silentAnswer;
  }
  std::u16string caption =
      payload::settings::LocalizedMessage(u"InstallDialogCaption", {settings.environmentName})
          .resolve(settings.texts);
  int answer = messageBox(nullptr, text, caption, type);
  log(msg::messageAnswer + answerName(answer), kLogInfo, kTag);
  return answer;
}

payload::AskQuestion messageBoxQuestions(
    std::shared_ptr<const payload::settings::SettingsResource> settings, bool silent) {
  return [settings = std::move(settings), silent](const payload::settings::Message& message,
                                                  std::uint32_t type, int silentAnswer) {
    return showMessage(message, *settings, silent, type, silentAnswer);
  };
}

}  // namespace quil::ui
