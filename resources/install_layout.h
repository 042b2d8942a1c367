// Where an installation lives: the installation directory and the product's temporary folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/file_path.h"
#include "win/user_context.h"

namespace quil::resources {

// "Quillavon Streaming Services" + environment name.
std::u16string productName(std::u16string_view environmentName);

// An ordinary run: Application Data + "\Quillavon\" + product name; none when Application Data
// cannot be determined. A protected-mode run: the user's LocalLow folder itself; when it cannot
// be determined the run fails with an IoError.
std::optional<win::FilePath> installDirectory(bool protectedModeInstall,
                                              const win::UserContext& userContext,
                                              std::u16string_view environmentName);

// Local Application Data + "\Quillavon\" + product name + "\Temp"; none when Local Application
// Data cannot be determined.
std::optional<win::FilePath> productTempFolder(const win::UserContext& userContext,
                                               std::u16string_view environmentName);

}  // namespace quil::resources
