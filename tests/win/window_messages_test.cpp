/*
 * Tries finding a window, asking for its owner and sending it WM_COPYDATA, all against real
 * windows. TestWindow registers a class and makes a window whose procedure stores what it receives
 * in gReceived. A message sent to a window of the calling thread runs that procedure directly, so
 * the tests need no message loop and can read the result right after the send. The time-out test
 * instead puts its window on a second thread that handles no messages.
 */
#include "win/window_messages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

struct Received {
  WPARAM wParam = 0;
  ULONG_PTR kind = 0;
  std::string bytes;
  int count = 0;
};
Received gReceived;

// The block behind lParam is valid only while the message is being handled, so its bytes are
// copied. Copying by length keeps zero bytes and also takes an empty block.
LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    gReceived.wParam = wParam;
    gReceived.kind = data->dwData;
    gReceived.bytes.assign(static_cast<const char*>(data->lpData), data->cbData);
    ++gReceived.count;
    // Lets a test tell this procedure's answer from the 0 that a timed-out send reports.
    return 77;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of a class of its own, made on the calling thread.
class TestWindow {
 public:
  // A failed registration or creation leaves the window null, which the tests check through get().
  explicit TestWindow(std::u16string className) : className_(std::move(className)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = recordingProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = wide(className_);
    ::RegisterClassW(&windowClass);
    window_ = ::CreateWindowExW(0, wide(className_), L"quil test", WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  }
  // The window has to go first, because Windows does not unregister a class that still has
  // windows. Both steps run on the thread that made the window, as only that thread may destroy
  // it.
  ~TestWindow() {
    destroy();
    ::UnregisterClassW(wide(className_), ::GetModuleHandleW(nullptr));
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  void destroy() {
    if (window_ != nullptr) ::DestroyWindow(window_);
    // Clearing the handle lets a test destroy the window early and the destructor call this again
    // without effect.
    window_ = nullptr;
  }
  HWND get() const { return window_; }
  const std::u16string& className() const { return className_; }

 private:
  std::u16string className_;
  HWND window_ = nullptr;
};

// The search covers windows of other processes too, so the process id keeps test programs running
// side by side from finding each other's windows.
std::u16string uniqueClass(std::u16string_view base) {
  return u"QuilTest" + std::u16string(base) + decimalText(::GetCurrentProcessId());
}

TEST(WindowMessagesTest, FindsTheWindowAndItsOwner) {
  TestWindow window(uniqueClass(u"Find"));
  ASSERT_NE(window.get(), nullptr);
  EXPECT_EQ(findWindow(window.className(), std::nullopt), window.get());
  EXPECT_EQ(findWindow(window.className(), u"quil test"), window.get());
  EXPECT_THROW(findWindow(window.className(), u"another title"), WindowsIoError);
  WindowOwner owner = windowProcess(window.get());
  EXPECT_EQ(owner.processId, ::GetCurrentProcessId());
  EXPECT_EQ(owner.threadId, ::GetCurrentThreadId());
  window.destroy();
  try {
    findWindow(window.className(), std::nullopt);
    ADD_FAILURE() << "found a destroyed window";
  } catch (const WindowsIoError& error) {
    EXPECT_NE(error.code(), 0u) << "a failure never carries the code of success";
  }
}

TEST(WindowMessagesTest, CopyDataReachesTheWindow) {
  TestWindow window(uniqueClass(u"Copy"));
  ASSERT_NE(window.get(), nullptr);
  gReceived = Received{};
  // 5 arrives as wParam and 2 as the kind in dwData. The zero in the middle shows that the data is
  // sent by length and not as a terminated string.
  CopyDataResult result = sendCopyData(window.get(), 5, 2, {'a', 0, 'b'}, SMTO_ABORTIFHUNG, 5000);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.result, 77);
  EXPECT_EQ(gReceived.count, 1);
  EXPECT_EQ(gReceived.wParam, 5u);
  EXPECT_EQ(gReceived.kind, 2u);
  // Without the explicit length 3 the expected string would end at the zero and hold only "a".
  EXPECT_EQ(gReceived.bytes, std::string("a\0b", 3));
  // The exit request: no data at all.
  result = sendCopyData(window.get(), 0, 2, {}, SMTO_ABORTIFHUNG, 5000);
  EXPECT_EQ(result.result, 77);
  EXPECT_EQ(gReceived.bytes, "");
  EXPECT_EQ(gReceived.count, 2);
}

TEST(WindowMessagesTest, WindowThatDoesNotAnswerTimesOut) {
  // The window's thread makes it and then blocks without handling messages.
  ScopedHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle made(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Set by the owner thread before it signals `made` and read here after the wait, so the event
  // orders the two accesses.
  HWND window = nullptr;
  const std::u16string className = uniqueClass(u"Busy");
  // The window must be made inside the thread, because messages for it are handled by the thread
  // that created it.
  std::thread owner([&] {
    TestWindow busy(className);
    window = busy.get();
    ::SetEvent(made.get());
    ::WaitForSingleObject(release.get(), 20000);
  });
  ::WaitForSingleObject(made.get(), 20000);
  ASSERT_NE(window, nullptr);
  // 200 ms is far below the 20 seconds for which the owner may block, so the send gives up first.
  CopyDataResult result = sendCopyData(window, 0, 2, {}, SMTO_ABORTIFHUNG, 200);
  EXPECT_TRUE(result.timedOut);
  EXPECT_EQ(result.result, 0);
  ::SetEvent(release.get());
  // The thread uses the events and the class name by reference, so it must end before they go out
  // of scope.
  owner.join();
}

TEST(WindowMessagesTest, SendingToAWindowThatIsGoneRaisesWindowsError) {
  TestWindow window(uniqueClass(u"Gone"));
  // Copied before destroy() clears the member, so that a stale handle is sent and not a null one.
  HWND gone = window.get();
  window.destroy();
  try {
    sendCopyData(gone, 0, 2, {}, SMTO_ABORTIFHUNG, 1000);
    ADD_FAILURE() << "no error for a destroyed window";
  } catch (const WindowsError& error) {
    EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_INVALID_WINDOW_HANDLE));
  }
}

}  // namespace
}  // namespace quil::win
