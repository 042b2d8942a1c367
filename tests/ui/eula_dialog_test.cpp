// The licence dialog run for real: another thread finds the window, looks at its controls and
// layout, and answers it the way a user would.
#include "ui/eula_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <thread>

#include "payload/settings/settings_content.h"
#include "win/system_library.h"

namespace quil::ui {
namespace {

constexpr UINT kGetTextMode = WM_USER + 90;  // EM_GETTEXTMODE

payload::settings::EulaDialog sampleDialog(std::u16string title) {
  payload::settings::EulaDialog d;
  d.title = std::move(title);
  d.description = u"Please review and accept the Terms of Use.";
  d.acceptLabel = u"&Accept";
  d.rejectLabel = u"&Decline";
  d.licenceId = u"1406130";
  d.licenceText = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b Terms} of use\\par}";
  return d;
}

std::wstring wide(const std::u16string& text) { return {text.begin(), text.end()}; }

// A helper thread that is joined however the test ends.
class Answerer {
 public:
  explicit Answerer(std::thread thread) : thread_(std::move(thread)) {}
  ~Answerer() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Waits for the dialog titled `title`, then runs `act` on it (on the helper thread).
Answerer answerer(const std::u16string& title, const std::function<void(HWND)>& act) {
  return Answerer(std::thread([title = wide(title), act] {
    for (int i = 0; i < 300; ++i) {
      HWND window = ::FindWindowW(L"#32770", title.c_str());
      if (window && ::IsWindowVisible(window)) {
        act(window);
        return;
      }
      ::Sleep(20);
    }
    ADD_FAILURE() << "the licence dialog did not appear";
  }));
}

// The rich edit classes, as the installer registers them at start-up.
class EulaDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(win::loadSystemLibrary(u"Riched20.dll"), nullptr); }
};

RECT inClient(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(EulaDialogTest, ControlsLayoutAndTheAcceptButton) {
  Answerer helper = answerer(u"Terms of Use A", [](HWND window) {
    EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & 0x90CD00C8, 0x90CD00C8);
    EXPECT_TRUE(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    HWND text = ::GetDlgItem(window, kEulaTextId);
    ASSERT_NE(text, nullptr);
    // Rich text mode, showing the formatted licence rather than its RTF source.
    EXPECT_TRUE(::SendMessageW(text, kGetTextMode, 0, 0) & 2);
    wchar_t shown[64] = {};
    ::GetWindowTextW(text, shown, 64);
    EXPECT_EQ(std::wstring(shown).rfind(L"Terms of use", 0), 0u) << shown;
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, text);

    // Description top left, licence text below it, buttons bottom right, all 8 units in.
    RECT unit{0, 0, 8, 8};
    ::MapDialogRect(window, &unit);
    RECT client{};
    ::GetClientRect(window, &client);
    RECT description = inClient(::GetDlgItem(window, kEulaDescriptionId));
    RECT licence = inClient(text);
    RECT reject = inClient(::GetDlgItem(window, kEulaRejectId));
    RECT accept = inClient(::GetDlgItem(window, kEulaAcceptId));
    EXPECT_EQ(description.left, unit.right);
    EXPECT_EQ(description.top, unit.bottom);
    EXPECT_EQ(licence.top, description.bottom);
    EXPECT_EQ(licence.right, client.right - unit.right);
    EXPECT_EQ(accept.right, client.right - unit.right);
    EXPECT_EQ(accept.bottom, client.bottom - unit.bottom);
    EXPECT_LT(reject.right, accept.left);
    EXPECT_EQ(reject.top, accept.top);
    wchar_t label[32] = {};
    ::GetDlgItemTextW(window, kEulaAcceptId, label, 32);
    EXPECT_EQ(std::wstring(label), L"&Accept");
    EXPECT_TRUE(::GetWindowLongW(::GetDlgItem(window, kEulaAcceptId), GWL_STYLE) &
                BS_DEFPUSHBUTTON);

    // Enlarged: all extra room goes to the licence text, the buttons stay bottom right.
    RECT frame{};
    ::GetWindowRect(window, &frame);
    ::MoveWindow(window, frame.left, frame.top, frame.right - frame.left + 100,
                 frame.bottom - frame.top + 60, TRUE);
    RECT grown = inClient(text);
    EXPECT_EQ(grown.right - grown.left, licence.right - licence.left + 100);
    EXPECT_EQ(grown.bottom - grown.top, licence.bottom - licence.top + 60);
    RECT description2 = inClient(::GetDlgItem(window, kEulaDescriptionId));
    EXPECT_EQ(description2.right - description2.left, description.right - description.left);
    EXPECT_EQ(inClient(::GetDlgItem(window, kEulaAcceptId)).left, accept.left + 100);

    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(12, BN_CLICKED), 0);  // not one of ours
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kEulaAcceptId, BN_CLICKED), 0);
  });
  EXPECT_TRUE(runEulaDialog(sampleDialog(u"Terms of Use A")));
  helper.join();
}

TEST_F(EulaDialogTest, RejectCloseBoxAndEscapeAreNotAcceptance) {
  const std::pair<const char*, std::function<void(HWND)>> answers[] = {
      {"reject button",
       [](HWND w) { ::PostMessageW(w, WM_COMMAND, MAKEWPARAM(kEulaRejectId, BN_CLICKED), 0); }},
      {"close box", [](HWND w) { ::PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Escape",
       [](HWND w) {
         HWND text = ::GetDlgItem(w, kEulaTextId);
         ::PostMessageW(text, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
         // Repeat count 1, scan code 1, previous state and transition set.
         ::PostMessageW(text, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0010001u));
       }},
  };
  for (const auto& [name, act] : answers) {
    Answerer helper = answerer(u"Terms of Use R", act);
    EXPECT_FALSE(runEulaDialog(sampleDialog(u"Terms of Use R"))) << name;
    helper.join();
  }
}

}  // namespace
}  // namespace quil::ui
