// Replacing what exists, before an installation and in an uninstall run: find the previous
// installation, ask whether to reinstall, run the licence dialog when still needed, stop the
// running client and remove the previous installation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/removal.h"
#include "resources/settings_resource.h"
#include "win/user_context.h"

namespace quil {

// 0: go on; otherwise the exit code that ends the run (3021 when the reinstall question was not
// answered Yes, 3020 when the licence dialog was not accepted). Nothing is changed before both
// questions have been answered. The folder a product record names is removed only when it is
// an installation of this product; otherwise the settings' installation directory is.
// `payloadNames` (empty in an uninstallation) are the files the payload writes. What the removal
// leaves for the restart is in `deferred`, for the caller to hand over.
std::uint32_t replaceExisting(const resources::SettingsResource& settings,
                              const win::UserContext& userContext, bool needsLicenceDialog,
                              bool uninstalling, const std::vector<std::u16string>& payloadNames,
                              resources::DeferredDeletions& deferred);

}  // namespace quil
