// Finding top-level windows by class and sending them WM_COPYDATA messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quil::win {

struct CopyDataResult {
  LRESULT result = 0;
  bool timedOut = false;
};

// SendMessageTimeoutW with WM_COPYDATA and {kind, bytes}. A time-out (ERROR_TIMEOUT, or a
// failure without an error code, as a hung window gives) is reported with result 0; any other
// failure raises WindowsError.
CopyDataResult sendCopyData(HWND window, WPARAM wParam, ULONG_PTR kind,
                            const std::vector<std::uint8_t>& bytes, std::uint32_t flags,
                            std::uint32_t timeoutMs);

// FindWindowW; raises WindowsIoError with the last error code when there is no such window
// (ERROR_NOT_FOUND when Windows set none).
HWND findWindow(const std::u16string& className, const std::optional<std::u16string>& title);

struct WindowOwner {
  std::uint32_t processId = 0;
  std::uint32_t threadId = 0;
};

// The process and thread that made the window (GetWindowThreadProcessId); zeros for a window
// that no longer exists.
WindowOwner windowProcess(HWND window);

}  // namespace quil::win
