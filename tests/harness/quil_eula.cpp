// quil-eula [LANGUAGE-ID]: shows the licence dialog of the installer's own settings resource for
// the given user language (decimal, default 1033) and prints the decision, "decision=accepted"
// or "decision=rejected"; exit code 1 or 2 likewise, 3 when the dialog could not be shown.
// quil-eula fail-inside-dialog: a dialog whose handler fails while it opens (the process is to
// end with 127).
// quil-eula offer-handle WINDOW [OWNER-OFFSET]: offers the window (decimal handle) one of this
// process's event handles with WM_COPYDATA kind 3, naming this process (plus OWNER-OFFSET) as
// its owner; exit code 0 when the handle was taken over (closed here), 1 when it is still open.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "payload/resource_loader.h"
#include "payload/settings/settings_content.h"
#include "support/errors.h"
#include "ui/dialog_template.h"
#include "ui/eula_dialog.h"
#include "ui/modal_dialog.h"
#include "win/system_library.h"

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

int offerHandle(HWND target, std::uint32_t ownerOffset) {
  HWND sender = ::CreateWindowExW(0, L"STATIC", L"sender", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!sender || !event) return 3;
  std::uint8_t record[40] = {};
  auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(event));
  std::uint64_t owner = ::GetCurrentProcessId() + ownerOffset;
  std::memcpy(record, &handle, 8);
  std::memcpy(record + 8, &owner, 8);
  COPYDATASTRUCT data{3, sizeof record, record};
  ::SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                 reinterpret_cast<LPARAM>(&data));
  DWORD flags = 0;
  return ::GetHandleInformation(event, &flags) ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"fail-inside-dialog") return failInsideDialog();
  if (argc > 2 && std::wstring(argv[1]) == L"offer-handle") {
    return offerHandle(
        reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoul(argv[2], nullptr, 10))),
        argc > 3 ? static_cast<std::uint32_t>(std::wcstoul(argv[3], nullptr, 10)) : 0);
  }
  auto language = static_cast<std::uint16_t>(argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 1033);
  try {
    quil::win::loadSystemLibrary(u"Riched20.dll");
    quil::payload::settings::SettingsContent settings = quil::payload::settings::parseSettings(
        quil::payload::loadResource(quil::payload::kSettingsResourceId), language);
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
