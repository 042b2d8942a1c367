#include "win/threads/multimedia_timer.h"

#include <windows.h>

#include "win/system_library.h"

namespace quil::win::threads {
namespace {

using TimeBeginPeriodFunction = UINT WINAPI(UINT);
using TimeGetTimeFunction = DWORD WINAPI();

struct MultimediaTimer {
  TimeBeginPeriodFunction* beginPeriod = nullptr;
  TimeGetTimeFunction* getTime = nullptr;
};

const MultimediaTimer& multimediaTimer() {
  static const MultimediaTimer timer = [] {
    MultimediaTimer found;
    if (HMODULE winmm = loadSystemLibrary(u"winmm.dll")) {
      found.beginPeriod =
          functionCast<TimeBeginPeriodFunction>(::GetProcAddress(winmm, "timeBeginPeriod"));
      found.getTime = functionCast<TimeGetTimeFunction>(::GetProcAddress(winmm, "timeGetTime"));
    }
    return found;
  }();
  return timer;
}

}  // namespace

void beginOneMillisecondPeriod() {
  // The static's initialiser is the once-guard: threads arriving together wait until the first has
  // set the period, and later calls do nothing.
  static const bool begun = [] {
    if (TimeBeginPeriodFunction* beginPeriod = multimediaTimer().beginPeriod) beginPeriod(1);
    return true;
  }();
  static_cast<void>(begun);
}

std::uint32_t millisecondCounter() {
  beginOneMillisecondPeriod();
  if (TimeGetTimeFunction* getTime = multimediaTimer().getTime) return getTime();
  return ::GetTickCount();
}

}  // namespace quil::win::threads
