// The text keys every language of the settings resource carries.
#pragma once

#include <array>
#include <string_view>

namespace quil::payload::settings {

inline constexpr std::array<std::u16string_view, 18> kTextKeys = {
    u"AlreadyInstalling",
    u"CouldNotExecute_program_errormsg",
    u"ErrorCreatingDirectory",
    u"ErrorDuringInstallation",
    u"ErrorLocatingAppDataDirectoy",
    u"ErrorLocatingProgramsDirectory",
    u"ErrorWritingFile",
    u"ErrorWritingRegistry",
    u"EulaAcceptButton",
    u"EulaDescp",
    u"EulaRejectButton",
    u"EulaTitle",
    u"InstallDialogCaption",
    u"InstallStandard",
    u"ProductName",
    u"Reinstall",
    u"StartMenuLicense",
    u"StartMenuUninstall",
};

}  // namespace quil::payload::settings
