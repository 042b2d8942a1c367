// Modal dialogs run for real: the dialog procedure's forwarding, fitting and centring, the
// smallest size, resizing, the close box, the release of the handler and the failures.
#include "ui/modal_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <thread>

#include "common/harness.h"
#include "common/scratch_folder.h"
#include "support/errors.h"
#include "ui/dialog_template.h"

namespace quil::ui {
namespace {

constexpr std::uint32_t kStyle = 0x90CD00C8;  // the licence dialog's

// A handler whose behaviour each test supplies as functions. They receive the handler as an
// argument instead of capturing its shared pointer: a captured one would make the handler own
// itself and spoil the use_count checks.
class TestHandler : public DialogHandler {
 public:
  std::function<INT_PTR(TestHandler&)> init;
  std::function<void(TestHandler&, int)> command;
  std::vector<int> commands;

  // Without a function the answer is TRUE, which lets the system choose the control that gets the
  // focus.
  INT_PTR onInit() override { return init ? init(*this) : TRUE; }
  void onCommand(int id) override {
    // Recorded before the function runs, so the command that ends the dialog is in the list too.
    commands.push_back(id);
    if (command) command(*this, id);
  }
};

// A template of standard buttons only, so no extra library has to be loaded. Positions and sizes
// are left at zero, and only the test that lays out its controls gives them any.
Bytes twoButtonTemplate(std::uint32_t style = kStyle) {
  DialogTemplate dialog(u"Modal test", style);
  dialog.add(pushButton(15, u"&Left"));
  dialog.add(defaultPushButton(14, u"&Right"));
  return dialog.build();
}

RECT windowRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

// Where a control lies in its dialog's client area.
RECT clientRectOf(HWND control) {
  // The rectangle is in screen coordinates at first. It is then converted as two points, its top
  // left and bottom right corners, relative to the parent.
  RECT r = windowRect(control);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(ModalDialogTest, CloseBoxActsLikeCancelAndTheResultComesBack) {
  auto handler = std::make_shared<TestHandler>();
  // The message is posted, not sent, so it is handled after onInit has returned, as a user's click
  // would be.
  handler->init = [](TestHandler& h) {
    ::PostMessageW(h.window, WM_CLOSE, 0, 0);
    return TRUE;
  };
  // Two different results tell whether the close box really arrived as IDCANCEL.
  handler->command = [](TestHandler& h, int id) { endDialog(h, id == IDCANCEL ? 77 : 1); };
  EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 77);
  EXPECT_EQ(handler->commands, std::vector<int>{IDCANCEL});
  // The window's and the run's holds are gone: only this test keeps the handler.
  EXPECT_EQ(handler.use_count(), 1);
}

TEST(ModalDialogTest, CommandsCarryTheControlIdAsASignedNumber) {
  auto handler = std::make_shared<TestHandler>();
  // A command message has 16 bits for the id. 0xFFFE must come out as -2, not 65534, to match an
  // id that was given as a negative number.
  handler->init = [](TestHandler& h) {
    ::PostMessageW(h.window, WM_COMMAND, MAKEWPARAM(0xFFFE, BN_CLICKED), 0);
    ::PostMessageW(h.window, WM_COMMAND, MAKEWPARAM(14, BN_CLICKED), 0);
    return TRUE;
  };
  handler->command = [](TestHandler& h, int id) {
    // The first command is only recorded and the dialog goes on; posted messages keep their order,
    // so 14 comes second and ends it.
    if (id == 14) endDialog(h, 5);
  };
  EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 5);
  EXPECT_EQ(handler->commands, (std::vector<int>{-2, 14}));
}

TEST(ModalDialogTest, FitsCentresResizesAndKeepsItsSmallestSize) {
  auto handler = std::make_shared<TestHandler>();
  handler->init = [](TestHandler& h) {
    EXPECT_EQ(widthDlu(h, 0), 0);
    SizeSpec button = sizeDlu(h, 40, 14);
    EXPECT_GT(button.width, 40);  // "MS Shell Dlg" 8 is wider than 1 pixel per unit
    EXPECT_EQ(button.width, widthDlu(h, 40));
    EXPECT_EQ(button.height, heightDlu(h, 14));
    auto row = std::make_shared<RowLayout>();
    row->add(std::make_shared<ControlNode>(h.window, 15, SizeSpec{80, 30, true, true}));
    row->add(std::make_shared<ControlNode>(h.window, 14, SizeSpec{60, 30, false, false}));
    // The opening size follows from the layout: 80 + 60 + 2 * 10 = 160 wide and 30 + 2 * 5 = 40
    // high. The first argument after the handler names the control that gets the focus.
    fitAndCenter(h, 14, kStyle, std::make_shared<MarginLayout>(row, 10, 5));

    RECT client{};
    ::GetClientRect(h.window, &client);
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 40);
    RECT frame = windowRect(h.window);
    RECT desktop = windowRect(::GetDesktopWindow());
    EXPECT_EQ(frame.left, (desktop.right - (frame.right - frame.left)) / 2);
    EXPECT_EQ(frame.top, (desktop.bottom - (frame.bottom - frame.top)) / 2);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h.window, 14));
    RECT right = clientRectOf(::GetDlgItem(h.window, 14));
    // The left margin of 10 and the 80 pixels of the other button.
    EXPECT_EQ(right.left, 90);
    EXPECT_EQ(right.top, 5);

    // Dragged smaller from every side: stopped at the opening size.
    const LONG minWidth = frame.right - frame.left, minHeight = frame.bottom - frame.top;
    // 30 pixels too narrow and 20 too low. With the top left corner dragged, the right and bottom
    // edges hold: the left edge returns to where it was, and the top moves 20 above its old place
    // because the bottom was raised.
    RECT dragged{frame.left + 30, frame.top, frame.right, frame.bottom - 20};
    // Sent, so the changed rectangle can be read on return. TRUE tells the system that the
    // rectangle was altered.
    EXPECT_EQ(::SendMessageW(h.window, WM_SIZING, WMSZ_TOPLEFT, reinterpret_cast<LPARAM>(&dragged)),
              TRUE);
    EXPECT_EQ(dragged.right - dragged.left, minWidth);
    EXPECT_EQ(dragged.left, frame.left);
    EXPECT_EQ(dragged.bottom - dragged.top, minHeight);
    EXPECT_EQ(dragged.top, frame.top - 20);
    RECT larger{0, 0, minWidth + 10, minHeight + 10};
    EXPECT_EQ(
        ::SendMessageW(h.window, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&larger)),
        FALSE);

    // A minimised window (no client area) changes nothing; a larger one goes to the stretching
    // control.
    ::SendMessageW(h.window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    ::SendMessageW(h.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 0));
    // Neither message moved the button: a client area without height is ignored even when its
    // width is 300.
    EXPECT_EQ(clientRectOf(::GetDlgItem(h.window, 14)).left, 90);
    ::SendMessageW(h.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 100));
    // Of 300 pixels the margins take 20 and the rigid button 60, leaving 220. The height is 100 -
    // 10 = 90, and the rigid button moves to 10 + 220 = 230.
    RECT stretched = clientRectOf(::GetDlgItem(h.window, 15));
    EXPECT_EQ(stretched.right - stretched.left, 220);
    EXPECT_EQ(stretched.bottom - stretched.top, 90);
    EXPECT_EQ(clientRectOf(::GetDlgItem(h.window, 14)).left, 230);
    ::PostMessageW(h.window, WM_COMMAND, IDOK, 0);
    // FALSE keeps the focus that fitAndCenter has set; TRUE would let the system move it to its
    // own choice.
    return FALSE;
  };
  handler->command = [](TestHandler& h, int) { endDialog(h, 3); };
  EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 3);
}

TEST(ModalDialogTest, ItemTextsAndMessages) {
  auto handler = std::make_shared<TestHandler>();
  handler->init = [](TestHandler& h) {
    setItemText(h, 15, u"\u62D2\u7EDD(&D)");
    setItemText(h, 14, std::nullopt);  // stays as it was
    wchar_t text[32] = {};
    ::GetDlgItemTextW(h.window, 15, text, 32);
    EXPECT_EQ(std::wstring(text), L"\u62D2\u7EDD(&D)");
    ::GetDlgItemTextW(h.window, 14, text, 32);
    EXPECT_EQ(std::wstring(text), L"&Right");
    // The length counts UTF-16 units, not bytes: two ideographs and the four characters of "(&D)".
    EXPECT_EQ(sendItemMessage(h, 15, WM_GETTEXTLENGTH, 0, 0), 6);
    // No control has the id 99, so both calls fail on the missing window before anything is
    // changed.
    EXPECT_THROW(setItemText(h, 99, u"none"), WindowsError);
    EXPECT_THROW(ControlNode(h.window, 99, {}), WindowsError);
    // The dialog is ended while it is still being set up, and the result must reach runModal all
    // the same.
    endDialog(h, 9);
    return TRUE;
  };
  EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 9);
}

TEST(ModalDialogTest, AHandleOfferedForThisProcessIsNotClosed) {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  auto handler = std::make_shared<TestHandler>();
  handler->init = [event](TestHandler& h) {
    // The handle fills the first eight bytes and the process id the next eight. Both are widened
    // to 64 bits first, so the record looks the same whatever the size of a pointer. The rest
    // stays zero.
    std::uint8_t record[32] = {};
    auto handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(event));
    std::uint64_t self = ::GetCurrentProcessId();
    std::memcpy(record, &handle, 8);
    std::memcpy(record + 8, &self, 8);
    COPYDATASTRUCT data{3, sizeof record, record};
    // This message has to be sent: the record lies on this stack and is valid for the receiver
    // only during the call.
    EXPECT_EQ(::SendMessageW(h.window, WM_COPYDATA, reinterpret_cast<WPARAM>(h.window),
                             reinterpret_cast<LPARAM>(&data)),
              0);
    endDialog(h, 4);
    return TRUE;
  };
  EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 4);
  DWORD flags = 0;
  // The query succeeds only for an open handle, so it shows that the dialog left the event alone.
  EXPECT_TRUE(::GetHandleInformation(event, &flags));
  EXPECT_TRUE(::CloseHandle(event));
}

// Another process offers one of its handles: taken over and closed when the record names the
// sending process, left alone when it names another one.
TEST(ModalDialogTest, AHandleOfferedByTheSendingProcessIsTakenOver) {
  std::wstring program = test::environmentPath(L"QUIL_TEST_BIN") + L"\\quil-eula.exe";
  const std::pair<const wchar_t*, std::uint32_t> cases[] = {{L"", 0}, {L" 4", 1}};
  for (const auto& testCase : cases) {
    const wchar_t* const offset = testCase.first;  // a variable of its own, for the lambda below
    const std::uint32_t expected = testCase.second;
    auto handler = std::make_shared<TestHandler>();
    std::optional<std::uint32_t> code;
    std::thread sender;
    handler->init = [&](TestHandler& h) {
      HWND window = h.window;
      std::wstring line = L"\"" + program + L"\" offer-handle " +
                          std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + offset;
      sender = std::thread([&code, line, window] {
        code = test::runProcess(line, 60000);
        ::PostMessageW(window, WM_COMMAND, IDOK, 0);
      });
      return TRUE;
    };
    handler->command = [](TestHandler& h, int) { endDialog(h, 1); };
    EXPECT_EQ(runModal(handler, twoButtonTemplate(), nullptr), 1);
    sender.join();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, expected) << "offset" << (*offset ? offset : L" 0");
  }
}

TEST(ModalDialogTest, ADialogThatCannotBeMadeRaisesTheWindowsError) {
  DialogTemplate dialog(u"Broken", kStyle);
  DialogItem unknown;
  unknown.id = 3;
  // No such class is registered, so this control cannot be made and the whole dialog fails with
  // it.
  unknown.windowClass = std::u16string(u"NoSuchWindowClass");
  unknown.style = WS_CHILD | WS_VISIBLE;
  dialog.add(unknown);
  auto handler = std::make_shared<TestHandler>();
  EXPECT_THROW(runModal(handler, dialog.build(), nullptr), WindowsError);
  // The failed run must let go of the handler as well, although no dialog ever ran.
  EXPECT_EQ(handler.use_count(), 1);
}

// Even without the crash handler installed: the emergency dump in the current folder, then 127.
TEST(ModalDialogTest, AnErrorInsideTheDialogWritesTheDumpAndEndsTheProcessWith127) {
  // The error ends the whole process, so it is raised in a helper program and not in the test
  // program.
  std::wstring program = test::environmentPath(L"QUIL_TEST_BIN") + L"\\quil-eula.exe";
  test::TempFolder folder;
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // The helper inherits the current folder, which puts its dump into the scratch folder. The old
  // one is restored before the result is checked, so a failed assertion cannot leave the test
  // program there; Windows does not remove a folder that is a process's current one.
  ASSERT_TRUE(::SetCurrentDirectoryW(folder.path().c_str()));
  std::optional<std::uint32_t> code =
      test::runProcess(L"\"" + program + L"\" fail-inside-dialog", 60000);
  ::SetCurrentDirectoryW(previous);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 127u);
  std::string dump = test::readWholeFile(folder.file(L"tmp-kiln.err"));
  // A search from position 0 backwards can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(dump.rfind("QuilKiln emergency dump", 0), 0u) << dump;
  EXPECT_NE(dump.find("failing on purpose"), std::string::npos) << dump;
}

}  // namespace
}  // namespace quil::ui
