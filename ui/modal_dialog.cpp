#include "ui/modal_dialog.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "logging/crash_handler.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/scoped_handle.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::ui {
namespace {

constexpr std::u16string_view kTag = u"gui";
constexpr int kDwlUser = DWLP_USER;
constexpr int kDwlMsgResult = DWLP_MSGRESULT;

// A programming error of the layer: the standard assertion report, then the process ends. The
// report names the source "gui" and a line number of its own for each check, not the line where
// the check stands in this file: that pair is how support engineers tell the checks apart in the
// reports of every release, whatever edits move the code here.
constexpr unsigned kHolderAddedCheck = 52;     // a holder is added: "wd->users>0"
constexpr unsigned kHolderRemovedCheck = 60;   // a holder is removed: "wd->users>0"
constexpr unsigned kAttachedWindowCheck = 88;  // a window being attached has its data: "w!=0"

void guiAssert(bool condition, const char* expression, unsigned line) {
  if (!condition) ::_assert(expression, "gui", line);
}

// Ties a window to its handler. The code that runs the dialog holds it, the window holds it
// from WM_INITDIALOG to WM_DESTROY, and each message being handled holds it for its duration;
// the last holder frees it and with it the reference to the handler.
struct WindowData {
  std::shared_ptr<DialogHandler> handler;
  std::int32_t users = 1;
};

void addHolder(WindowData* wd) {
  guiAssert(wd->users > 0, "wd->users>0", kHolderAddedCheck);
  ++wd->users;
}

void removeHolder(WindowData* wd) {
  guiAssert(wd->users > 0, "wd->users>0", kHolderRemovedCheck);
  if (--wd->users == 0) delete wd;
}

WindowData* attachedData(HWND window) {
  return reinterpret_cast<WindowData*>(::GetWindowLongPtrW(window, kDwlUser));
}

bool isForwarded(UINT message) {
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_COPYDATA:
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_TIMER:
    case WM_SIZING:
      return true;
    default:
      return (message >= WM_APP + 1 && message <= WM_APP + 4) || message >= 0xC000;
  }
}

// The window size (not client size) that the root's preferred size needs.
SIZE minimumWindowSize(const DialogHandler& handler) {
  SizeSpec p = handler.layoutRoot->preferredSize();
  RECT r{0, 0, p.width, p.height};
  if (!::AdjustWindowRect(&r, handler.windowStyle, FALSE)) win::throwLastWindowsError();
  return {r.right - r.left, r.bottom - r.top};
}

// A sender of WM_COPYDATA of kind 3 or 5 hands over a process handle of its own; it is taken
// over and closed. Only a handle of the process that owns the sending window is taken, and
// never one of this process: closing it here would close a handle the installer still uses.
void takeOverHandle(HWND sender, const COPYDATASTRUCT& data) {
  if ((data.dwData != 3 && data.dwData != 5) || data.cbData < 24 || data.lpData == nullptr) return;
  std::uint64_t handle = 0;
  std::uint64_t owner = 0;
  std::memcpy(&handle, data.lpData, sizeof handle);
  std::memcpy(&owner, static_cast<const std::uint8_t*>(data.lpData) + 8, sizeof owner);
  if (handle == 0) return;
  DWORD senderProcess = 0;
  if (!sender || ::GetWindowThreadProcessId(sender, &senderProcess) == 0 ||
      senderProcess != owner || owner == ::GetCurrentProcessId()) {
    log(msg::offeredHandleNotTheSenders, kLogWarning, kTag);
    return;
  }
  win::ScopedHandle process(::OpenProcess(PROCESS_DUP_HANDLE, FALSE, senderProcess));
  if (!process) return;
  HANDLE taken = nullptr;
  if (::DuplicateHandle(process.get(),
                        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle)),
                        ::GetCurrentProcess(), &taken, 0, FALSE,
                        DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE)) {
    win::ScopedHandle closed(taken);
  }
}

// The answer of one message: whether it was handled, and its result.
struct Answer {
  bool handled = false;
  LRESULT result = 0;
};

Answer dispatch(DialogHandler& handler, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      INT_PTR result = handler.onInit();
      return {result != 0, result};
    }
    case WM_COMMAND:
      handler.onCommand(static_cast<std::int16_t>(LOWORD(wParam)));
      return {true, 0};
    case WM_SIZE: {
      int width = LOWORD(lParam);
      int height = HIWORD(lParam);
      if (width > 0 && height > 0 && handler.layoutRoot) {
        handler.layoutRoot->place({0, 0, width, height});
      }
      return {true, TRUE};
    }
    case WM_SIZING: {
      if (!handler.layoutRoot) return {};
      SIZE minimum = minimumWindowSize(handler);
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!limitSizing(*rect, wParam, minimum.cx, minimum.cy)) return {};
      return {true, TRUE};
    }
    case WM_CLOSE:
      // The default handling turns it into the command IDCANCEL.
      return {};
    case WM_COPYDATA:
      takeOverHandle(reinterpret_cast<HWND>(wParam),
                     *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return {true, 0};
    default:  // WM_CREATE, WM_DESTROY, WM_TIMER, WM_APP + 1 to + 4, registered messages
      return {true, 0};
  }
}

// An error that escapes a handler while the dialog is open cannot be answered by the flow that
// is waiting for the dialog: it is logged and raised as the system exception, which the guard
// around the dispatch turns into the emergency dump and exit code 127.
[[noreturn]] void failInsideDialog(std::exception_ptr escaped) {
  try {
    std::rethrow_exception(std::move(escaped));
  } catch (const Error& e) {
    logError(e, msg::dialogHandlingErrorEndsProcess, kTag);
    logging::raiseAsSystemException(e);
  } catch (const std::bad_alloc&) {
    logging::raiseAsSystemException(OutOfMemoryError(u"Out of memory"));
  } catch (const std::exception& e) {
    std::u16string what;
    for (const char* c = e.what(); *c; ++c) {
      what += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    AssertionError error(what);
    logError(error, msg::dialogHandlingErrorEndsProcess, kTag);
    logging::raiseAsSystemException(error);
  } catch (...) {
    AssertionError error(u"Unknown failure");
    logError(error, msg::dialogHandlingErrorEndsProcess, kTag);
    logging::raiseAsSystemException(error);
  }
}

INT_PTR handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowData* wd = attachedData(window);
  if (wd) {
    addHolder(wd);
  } else {
    if (message != WM_INITDIALOG) return FALSE;
    wd = reinterpret_cast<WindowData*>(lParam);
    guiAssert(wd != nullptr, "w!=0", kAttachedWindowCheck);
    ::SetWindowLongPtrW(window, kDwlUser, reinterpret_cast<LONG_PTR>(wd));
    // The dialogs of this code always pass their data with WM_INITDIALOG (asserted above).
    wd->handler->window = window;  // NOLINT(clang-analyzer-core.CallAndMessage)
    addHolder(wd);                 // the window's
    addHolder(wd);                 // this message's
  }
  if (message == WM_DESTROY) {
    ::SetWindowLongPtrW(window, kDwlUser, 0);
    removeHolder(wd);
  }
  // This message's hold keeps the record, and with it the handler, alive until it returns.
  Answer answer;
  try {
    answer = dispatch(*wd->handler, message, wParam, lParam);
  } catch (...) {
    removeHolder(wd);
    throw;
  }
  removeHolder(wd);
  if (!answer.handled) return FALSE;
  if (message == WM_INITDIALOG) return static_cast<INT_PTR>(answer.result);
  ::SetWindowLongPtrW(window, kDwlMsgResult, answer.result);
  return TRUE;
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isForwarded(message)) return FALSE;
  INT_PTR result = FALSE;
  // A fault in the dispatch writes the dump even when the crash handler is not installed.
  logging::runUnderCrashGuard(false, [&] {
    try {
      result = handleMessage(window, message, wParam, lParam);
    } catch (...) {
      failInsideDialog(std::current_exception());
    }
  });
  return result;
}

// Moves the dragged end of one axis so that the axis spans at least `minimum`.
bool limitAxis(LONG& low, LONG& high, LONG minimum, bool dragsLow, bool dragsHigh) {
  if (high - low >= minimum) return false;
  if (dragsLow) {
    low = high - minimum;
  } else if (dragsHigh) {
    high = low + minimum;
  } else {
    return false;
  }
  return true;
}

RECT mapDialogRect(const DialogHandler& handler, std::int32_t w, std::int32_t h) {
  RECT r{0, 0, w, h};
  if (!::MapDialogRect(handler.window, &r)) win::throwLastWindowsError();
  return r;
}

}  // namespace

INT_PTR runModal(std::shared_ptr<DialogHandler> handler, const Bytes& templateBytes, HWND owner) {
  auto* wd = new WindowData{std::move(handler), 1};
  ::SetLastError(ERROR_SUCCESS);
  INT_PTR result = ::DialogBoxIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(templateBytes.data()), owner,
      &dialogProcedure, reinterpret_cast<LPARAM>(wd));
  DWORD error = ::GetLastError();
  removeHolder(wd);
  if (result == 0 || result == -1) {
    // A dialog that could not be made does not always say why.
    throw win::windowsError(error != ERROR_SUCCESS ? error : ERROR_INVALID_DATA);
  }
  return result;
}

void endDialog(const DialogHandler& handler, INT_PTR result) {
  if (!::EndDialog(handler.window, result)) win::throwLastWindowsError();
}

void setItemText(const DialogHandler& handler, int id, const std::optional<std::u16string>& text) {
  if (!text) return;
  if (!::SetDlgItemTextW(handler.window, id, win::wide(*text))) win::throwLastWindowsError();
}

LRESULT sendItemMessage(const DialogHandler& handler, int id, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  return ::SendDlgItemMessageW(handler.window, id, message, wParam, lParam);
}

std::int32_t widthDlu(const DialogHandler& handler, std::int32_t w) {
  return mapDialogRect(handler, w, 0).right;
}

std::int32_t heightDlu(const DialogHandler& handler, std::int32_t h) {
  return mapDialogRect(handler, 0, h).bottom;
}

SizeSpec sizeDlu(const DialogHandler& handler, std::int32_t w, std::int32_t h) {
  return {widthDlu(handler, w), heightDlu(handler, h), false, false};
}

void fitAndCenter(DialogHandler& handler, int focusId, std::uint32_t style, LayoutNodePtr root) {
  handler.layoutRoot = std::move(root);
  handler.windowStyle = style;
  SizeSpec p = handler.layoutRoot->preferredSize();
  handler.layoutRoot->place({0, 0, p.width, p.height});
  RECT frame{0, 0, p.width, p.height};
  if (!::AdjustWindowRect(&frame, style, FALSE)) win::throwLastWindowsError();
  int width = frame.right - frame.left;
  int height = frame.bottom - frame.top;
  RECT desktop;
  if (!::GetWindowRect(::GetDesktopWindow(), &desktop)) win::throwLastWindowsError();
  int x = (desktop.right - desktop.left - width) / 2;
  int y = (desktop.bottom - desktop.top - height) / 2;
  if (!::MoveWindow(handler.window, x, y, width, height, FALSE)) win::throwLastWindowsError();
  HWND focus = ::GetDlgItem(handler.window, focusId);
  if (!focus) win::throwLastWindowsError();
  ::SetFocus(focus);
}

bool limitSizing(RECT& rect, WPARAM edge, std::int32_t minWidth, std::int32_t minHeight) {
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  bool changed = limitAxis(rect.left, rect.right, minWidth, left, right);
  return limitAxis(rect.top, rect.bottom, minHeight, top, bottom) || changed;
}

}  // namespace quil::ui
