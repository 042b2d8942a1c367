/*
 * Answers 0 for an absent text or caption before calling the system, so a 0 from MessageBoxW
 * itself can only mean failure and is thrown.
 */
#include "ui/message_box.h"

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::ui {

int messageBox(HWND owner, const std::optional<std::u16string>& text,
               const std::optional<std::u16string>& caption, std::uint32_t type) {
  if (!text || !caption) return 0;
  int answer = ::MessageBoxW(owner, win::wide(*text), win::wide(*caption), type);
  if (answer == 0) win::throwLastWindowsError();
  return answer;
}

}  // namespace quil::ui
