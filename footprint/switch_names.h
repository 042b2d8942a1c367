// The names of every command-line switch, in one table: those the installer reads from its own
// command line and those of the client launcher that it writes into the command lines it builds.
// A name is compared exactly (case-sensitive) and written without its leading "-".
#pragma once

#include <string_view>

namespace quil::footprint {

// The installer's own switches.
inline constexpr std::u16string_view kSwitchSilent = u"silent";        // no window, silent answers
inline constexpr std::u16string_view kSwitchUninstall = u"uninstall";  // the uninstall action
inline constexpr std::u16string_view kSwitchInstallOnly = u"installonly";  // wait for the client
inline constexpr std::u16string_view kSwitchProtectedModeInstall = u"pminstall";
inline constexpr std::u16string_view kSwitchRestarted = u"restarted";  // the relaunched copy
inline constexpr std::u16string_view kSwitchPromptAfterUninstall = u"promptafteruninstall";
inline constexpr std::u16string_view kSwitchLogFile = u"logfile";  // turns the log file on
// The licence switches: the default licence counts as accepted; a licence the invoker states was
// accepted; who invoked the installer; the page on which the applet obtained the acceptance.
inline constexpr std::u16string_view kSwitchAcceptEulaAlways = u"accepteulaalways";
inline constexpr std::u16string_view kSwitchEulaAccepted = u"eulaaccepted";
inline constexpr std::u16string_view kSwitchInvoker = u"inv";
inline constexpr std::u16string_view kSwitchEulaAcceptedUrl = u"eulaacceptedurl";

// The client launcher's switches that the installer passes (it gives them no meaning itself):
// "inv" as above, and the install-only wait, the after-install value, the uninstall action and
// the launcher's run-once start.
inline constexpr std::u16string_view kSwitchLauncherWait = u"launcherwait";
inline constexpr std::u16string_view kSwitchAfterInstall = u"afterinstall";
inline constexpr std::u16string_view kSwitchLaunchRunOnce = u"launchrunonce";

// Values of "inv": the applet of a web page (the only one the installer itself compares,
// exactly), and what the installer tells the client after an installation and in its shortcuts.
inline constexpr std::u16string_view kInvokerApplet = u"applet";
inline constexpr std::u16string_view kInvokerInstaller = u"installer";
inline constexpr std::u16string_view kInvokerStartMenu = u"startmenu";

}  // namespace quil::footprint
