/*
 * Wraps Win32 window calls. The sending and finding functions clear the last error first, so that
 * an old code is not taken for the reason of a new failure.
 */
#include "win/window_messages.h"

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {

CopyDataResult sendCopyData(HWND window, WPARAM wParam, ULONG_PTR kind,
                            const std::vector<std::uint8_t>& bytes, std::uint32_t flags,
                            std::uint32_t timeoutMs) {
  COPYDATASTRUCT data{};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(bytes.size());
  // COPYDATASTRUCT has no const pointer, hence the cast; the receiver must only read the bytes.
  data.lpData = bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data());
  DWORD_PTR result = 0;
  ::SetLastError(ERROR_SUCCESS);
  LRESULT sent = ::SendMessageTimeoutW(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data),
                                       flags, timeoutMs, &result);
  // Zero means that the sending failed. The window's own answer is in result, so an answer of 0 is
  // returned with timedOut false.
  if (sent == 0) {
    DWORD code = ::GetLastError();
    if (code == ERROR_TIMEOUT || code == ERROR_SUCCESS) return CopyDataResult{0, true};
    throw windowsError(code);
  }
  return CopyDataResult{static_cast<LRESULT>(result), false};
}

HWND findWindow(const std::u16string& className, const std::optional<std::u16string>& title) {
  ::SetLastError(ERROR_SUCCESS);
  // No title matches any window of the class; an empty title is a different search.
  HWND window = ::FindWindowW(wide(className), title ? wide(*title) : nullptr);
  if (window == nullptr) {
    // FindWindowW leaves the error code alone when it simply finds nothing.
    DWORD code = ::GetLastError();
    throw windowsIoError(code == ERROR_SUCCESS ? ERROR_NOT_FOUND : code);
  }
  return window;
}

WindowOwner windowProcess(HWND window) {
  DWORD processId = 0;
  DWORD threadId = ::GetWindowThreadProcessId(window, &processId);
  return WindowOwner{processId, threadId};
}

}  // namespace quil::win
