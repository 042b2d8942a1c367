#include "app/runtime_startup.h"

#include <windows.h>

#include "app/gc_memory.h"
#include "log/logger.h"
#include "support/threads/thread_record.h"
#include "win/optional_function.h"
#include "win/system_info.h"

namespace quil {

void startRuntime() {
  startMemoryManager();
  threads::startMainThread();
  installLogger();
  // The licence dialog's text control; a failed load shows up when the dialog is made.
  win::loadSystemLibrary(u"Riched20.dll");
  win::initSystemInfo();
}

}  // namespace quil
