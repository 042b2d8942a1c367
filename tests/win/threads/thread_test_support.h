// Helpers of the thread tests: the program's start-up of the thread model, and a gate that
// blocks threads until a test opens it.
#pragma once

#include <windows.h>

#include "win/gc_memory.h"
#include "win/threads/thread_record.h"

namespace quil::test {

// What the program's start-up does before the threads are used; repeated calls do nothing.
inline void startThreadModel() {
  win::startMemoryManager();
  win::threads::startMainThread();
}

// A manual-reset event: closed until `open`.
class Gate {
 public:
  Gate() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() { ::CloseHandle(event_); }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  void open() { ::SetEvent(event_); }
  // True when the gate opened within `ms`.
  bool pass(DWORD ms = 10000) { return ::WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE event_;
};

// Polls `condition` until it holds or `ms` passed; returns its last value.
template <typename Condition>
bool eventually(Condition condition, DWORD ms = 10000) {
  DWORD start = ::GetTickCount();
  while (!condition()) {
    if (::GetTickCount() - start > ms) return condition();
    ::Sleep(1);
  }
  return true;
}

}  // namespace quil::test
