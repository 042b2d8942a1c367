// quil-eula [LANGUAGE-ID]: shows the licence dialog of the installer's own settings resource for
// the given user language (decimal, default 1033) and prints the decision, "decision=accepted"
// or "decision=rejected"; exit code 1 or 2 likewise, 3 when the dialog could not be shown.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "resources/resource_loader.h"
#include "support/errors.h"
#include "support/settings_content.h"
#include "ui/eula_dialog.h"
#include "win/optional_function.h"

int wmain(int argc, wchar_t** argv) {
  auto language = static_cast<std::uint16_t>(argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 1033);
  try {
    quil::win::loadSystemLibrary(u"Riched20.dll");
    quil::SettingsContent settings = quil::parseSettings(
        quil::resources::loadResource(quil::resources::kSettingsResourceId), language);
    bool accepted = quil::ui::runEulaDialog(settings.eulaDialog);
    std::printf("decision=%s\n", accepted ? "accepted" : "rejected");
    std::fflush(stdout);
    return accepted ? 1 : 2;
  } catch (const quil::Error& e) {
    const std::u16string& text = e.message();
    char out[1024] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.c_str()), -1, out,
                          sizeof out - 1, nullptr, nullptr);
    std::fprintf(stderr, "error: %s\n", out);
    return 3;
  }
}
