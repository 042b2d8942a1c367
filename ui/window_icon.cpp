#include "ui/window_icon.h"

#include <windows.h>
// LIM_SMALL and LIM_LARGE; it needs the types of windows.h.
#include <commctrl.h>

#include "win/optional_function.h"
#include "win/system_error.h"

namespace quil::ui {
namespace {

using LoadIconMetricFunction = HRESULT WINAPI(HINSTANCE, PCWSTR, int, HICON*);

// Looked up once; a missing function is remembered too.
LoadIconMetricFunction* loadIconMetric() {
  static auto* const function =
      win::optionalFunction<LoadIconMetricFunction>("Comctl32.dll", "LoadIconMetric");
  return function;
}

}  // namespace

HICON loadIcon(HINSTANCE instance, std::uint16_t resourceId, bool large) {
  const wchar_t* name = MAKEINTRESOURCEW(resourceId);
  if (LoadIconMetricFunction* function = loadIconMetric()) {
    HICON icon = nullptr;
    HRESULT result = function(instance, name, large ? LIM_LARGE : LIM_SMALL, &icon);
    if (FAILED(result)) throw win::windowsError(static_cast<std::uint32_t>(result) & 0xFFFF);
    return icon;
  }
  HICON icon = ::LoadIconW(instance, name);
  if (!icon) win::throwLastWindowsError();
  return icon;
}

}  // namespace quil::ui
