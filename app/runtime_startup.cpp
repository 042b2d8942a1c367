#include "app/runtime_startup.h"

#include <windows.h>

#include "app/gc_memory.h"
#include "support/errors.h"
#include "win/call_stack.h"

namespace quil {

void startRuntime() {
  startMemoryManager();
  // Every error made from now on carries the call stack where it was made.
  setStackCapturer(&win::captureCallStack);
  // The licence dialog's text control; a failed load shows up when the dialog is made.
  ::LoadLibraryW(L"Riched20.dll");
}

}  // namespace quil
