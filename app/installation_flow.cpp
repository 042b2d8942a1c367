#include "app/installation_flow.h"

#include <memory>

#include "resources/resource_loader.h"
#include "resources/settings_resource.h"
#include "support/errors.h"
#include "support/localized_message.h"
#include "ui/show_message.h"
#include "win/user_context.h"

namespace quil {

std::uint32_t runInstallationFlow(const SwitchMap&, const RunMode& mode, RunContext& context) {
  win::UserContext userContext;
  // First of all: from here on every message is shown in the user's language. A malformed
  // resource ends the run through the top-level handling (English fallback box, 3040).
  auto settings = std::make_shared<const resources::SettingsResource>(
      resources::readSettings(resources::loadResource(resources::kSettingsResourceId),
                              mode.protectedModeInstall, userContext, mode.silent));
  context.showLocalizedError = [settings](std::u16string_view exceptionText) {
    ui::showMessage(LocalizedMessage(u"ErrorDuringInstallation", {std::u16string(exceptionText)}),
                    *settings, MB_OK, 0);
  };
  throw IllegalStateError(u"This build has no installation steps");
}

}  // namespace quil
