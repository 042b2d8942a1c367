// The licence dialog: the chosen language's licence in a rich text control, with its
// description and the accept and reject buttons of the settings.
#pragma once

#include "payload/settings/settings_content.h"

namespace quil::ui {

// Control identifiers of the licence dialog.
inline constexpr int kEulaDescriptionId = 10;
inline constexpr int kEulaTextId = 13;
inline constexpr int kEulaAcceptId = 14;
inline constexpr int kEulaRejectId = 15;

// Dialog results: the accept button ends with 1, the reject button, Escape and the close box
// with 2.
inline constexpr int kEulaAccepted = 1;  // IDOK
inline constexpr int kEulaRejected = 2;  // IDCANCEL, which Escape and the close box send

// Shows the licence dialog modally (no owner window) and returns true exactly when the user
// accepted. Errors of the dialog layer propagate (a failure inside the open dialog is fatal).
bool runEulaDialog(const payload::settings::EulaDialog& dialog);

}  // namespace quil::ui
