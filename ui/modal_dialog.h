// Running a dialog template modally and the calls its handler makes on the open window: ending
// it, control texts and messages, dialog units, fitting and centring.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/quil_buffer.h"
#include "ui/dialog_handler.h"
#include "ui/layout.h"

namespace quil::ui {

// Runs the template as a modal dialog driven by `handler` and returns the value the handler
// passed to `endDialog`. A result of 0 or -1 from the system (the dialog could not be made)
// raises the Windows error. An error that escapes the handler while the dialog is open ends the
// process.
INT_PTR runModal(std::shared_ptr<DialogHandler> handler, const Bytes& templateBytes, HWND owner);

// EndDialog on the handler's window; failure raises the Windows error.
void endDialog(const DialogHandler& handler, INT_PTR result);
// SetDlgItemTextW; nothing for an absent text; failure raises the Windows error.
void setItemText(const DialogHandler& handler, int id, const std::optional<std::u16string>& text);
LRESULT sendItemMessage(const DialogHandler& handler, int id, UINT message, WPARAM wParam,
                        LPARAM lParam);

// Dialog units of the handler's window to pixels (MapDialogRect); failure raises the Windows
// error.
std::int32_t widthDlu(const DialogHandler& handler, std::int32_t w);
std::int32_t heightDlu(const DialogHandler& handler, std::int32_t h);
SizeSpec sizeDlu(const DialogHandler& handler, std::int32_t w, std::int32_t h);

// Keeps `root` and `style` in the handler, sizes the window to the root's preferred size,
// centres it on the primary screen and gives the focus to control `focusId`. Failures raise the
// Windows error.
void fitAndCenter(DialogHandler& handler, int focusId, std::uint32_t style, LayoutNodePtr root);

// Corrects a window rectangle being dragged by its sizing edge (WMSZ_*) so that it is at least
// `minWidth` x `minHeight`; true when it changed.
bool limitSizing(RECT& rect, WPARAM edge, std::int32_t minWidth, std::int32_t minHeight);

}  // namespace quil::ui
