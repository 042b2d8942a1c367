#include "app/runtime_startup.h"

#include <windows.h>

#include "app/gc_memory.h"
#include "log/logger.h"

namespace quil {

void startRuntime() {
  startMemoryManager();
  installLogger();
  // The licence dialog's text control; a failed load shows up when the dialog is made.
  ::LoadLibraryW(L"Riched20.dll");
}

}  // namespace quil
