// The installer's questions and notices: a message resolved in the chosen language, logged, and
// shown in a message box captioned with the product, or answered silently in a silent run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "payload/question.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/settings_resource.h"

namespace quil::ui {

// Returns the button pressed, or `silentAnswer` in a `silent` run (nothing is shown then).
int showMessage(const payload::settings::Message& message,
                const payload::settings::SettingsResource& settings, bool silent,
                std::uint32_t type, int silentAnswer);

// The run's one way of asking: `showMessage` with the settings' texts and the run's silence.
payload::AskQuestion messageBoxQuestions(
    std::shared_ptr<const payload::settings::SettingsResource> settings, bool silent);

// How an answer is logged: "Ok", "Cancel", "Retry", "Yes", "No", or the decimal number.
std::u16string answerName(int answer);

}  // namespace quil::ui
