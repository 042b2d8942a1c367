// What the installer shows to those who run it, as a package manager's manifest describes it:
// the switches of a silent run, the name of its Add/Remove Programs entry, its publisher and the
// meaning of each of its exit codes. The installer has these in its own sources (its switch
// table, its uninstall entry, its exit codes); the host tools mirror them here, and the test that
// installs with a manifest holds the two together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quil {

// A silent installation with the default licence accepted in advance: no window, no question.
inline constexpr std::u16string_view kSilentInstallSwitches = u"-silent -accepteulaalways";

inline constexpr std::u16string_view kEntryPublisher = u"Quillavon ApS";

// The name of the Add/Remove Programs entry (its key below "...\Uninstall"): "Quillavon Streaming
// Services" + the build's environment name.
inline std::u16string entryKeyName(std::u16string_view environmentName) {
  return u"Quillavon Streaming Services" + std::u16string(environmentName);
}

// The exit code of a successful run, installation or uninstallation.
inline constexpr std::uint32_t kSuccessExitCode = 3010;

// Every other exit code of the installer and what it means in a package manager's words: the
// responses of the winget manifest ("contactSupport" carries the support page where there is
// one).
struct ExitCodeMeaning {
  std::uint32_t code;
  std::string_view response;
  std::string_view meaning;  // for the README and the build engineers
};

inline constexpr ExitCodeMeaning kFailureExitCodes[] = {
    {3020, "cancelledByUser",
     "no licence acceptance: the licence was declined or, silently, not accepted in advance"},
    {3021, "cancelledByUser",
     "an installation exists and the user did not answer Yes to reinstalling it"},
    {3030, "contactSupport", "the installation failed and the failure was reported"},
    {3040, "contactSupport", "an unexpected error"},
    {3050, "installInProgress", "another installer or uninstaller of the same build is running"},
    {3051, "contactSupport", "relaunching under the desktop user's account failed"},
    {127, "contactSupport", "the installer crashed and wrote an emergency dump"},
};

}  // namespace quil
