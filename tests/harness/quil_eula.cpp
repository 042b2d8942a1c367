// quil-eula [LANGUAGE-ID]: shows the licence dialog of the installer's own settings resource for
// the given user language (decimal, default 1033) and prints the decision, "decision=accepted"
// or "decision=rejected"; exit code 1 or 2 likewise, 3 when the dialog could not be shown.
// quil-eula fail-inside-dialog: a dialog whose handler fails while it opens (the process is to
// end with 127).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "resources/resource_loader.h"
#include "support/errors.h"
#include "support/settings_content.h"
#include "ui/dialog_template.h"
#include "ui/eula_dialog.h"
#include "ui/modal_dialog.h"
#include "win/optional_function.h"

namespace {

class FailingHandler : public quil::ui::DialogHandler {
 public:
  INT_PTR onInit() override { throw quil::IllegalStateError(u"failing on purpose"); }
  void onCommand(int) override {}
};

int failInsideDialog() {
  quil::ui::DialogTemplate dialog(u"Failing dialog", 0x90CD00C8);
  dialog.add(quil::ui::pushButton(15, u"&Close"));
  quil::ui::runModal(std::make_shared<FailingHandler>(), dialog.build(), nullptr);
  return 4;  // not reached
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"fail-inside-dialog") return failInsideDialog();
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
