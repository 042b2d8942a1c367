// quil-winmm-import: imports the multimedia timer library (winmm, no known library of Windows)
// as the installer once did, so that Windows looks for it beside the program first. The control
// case of the end-to-end test of planted libraries: beside a planted winmm.dll it loads that.
// It calls the function only when given an argument, so that a planted library without it
// does not end the program in a crash.
#include <windows.h>
// The multimedia functions need the types of windows.h.
#include <mmsystem.h>

int wmain(int argc, wchar_t**) { return argc > 1 && ::timeGetTime() == 0 ? 1 : 0; }
