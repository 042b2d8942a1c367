// Changes to files and folders by name. Each raises WindowsIoError with the code of the failing
// call and does nothing when no name is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quil::win {

void deleteFile(std::optional<std::u16string_view> path);
void removeDirectory(std::optional<std::u16string_view> path);

// MoveFileExW flags the program uses.
constexpr std::uint32_t kMoveReplaceExisting = 1;   // MOVEFILE_REPLACE_EXISTING
constexpr std::uint32_t kMoveDelayUntilReboot = 4;  // MOVEFILE_DELAY_UNTIL_REBOOT

// Without a target and with kMoveDelayUntilReboot, the file is deleted at the next restart.
void moveFile(std::optional<std::u16string_view> from, std::optional<std::u16string_view> to,
              std::uint32_t flags);

}  // namespace quil::win
