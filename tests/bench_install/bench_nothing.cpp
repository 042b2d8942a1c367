// A windowless program that does nothing: the cost of starting a process. The benchmark payloads
// carry it as their client launcher, so that the client the installer starts ends at once.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
