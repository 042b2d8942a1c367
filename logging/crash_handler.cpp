#include "logging/crash_handler.h"

#include <cxxabi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>
#include <utility>

#include "logging/collector_statistics.h"
#include "logging/emergency_dump.h"
#include "logging/processor_fault.h"
#include "logging/worker_shutdown.h"
#include "support/text_codecs.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

#define GC_NO_THREAD_REDIRECTS
#include "gc.h"

namespace quil::logging {
namespace {

constexpr UINT kCrashExitCode = 127;

std::atomic<bool> gInstalled{false};

[[noreturn]] void endProcessAfterDump() {
  // Nothing of the failing process runs any more: no detach handlers, no exit callbacks.
  ::TerminateProcess(::GetCurrentProcess(), kCrashExitCode);
  ::ExitProcess(kCrashExitCode);
}

// Called inside a catch block: the error being handled as the system exception.
[[noreturn]] void raiseCurrentException() {
  try {
    throw;
  } catch (const Error& error) {
    raiseAsSystemException(error);
  } catch (const std::bad_alloc&) {
    raiseAsSystemException(OutOfMemoryError(u"Out of memory"));
  } catch (const std::exception& error) {
    raiseAsSystemException(AssertionError(decodeUtf8(std::string_view(error.what()))));
  } catch (...) {
    raiseAsSystemException(AssertionError(u"Unknown failure"));
  }
}

// An error that no code catches (and every other reason the runtime gives up).
[[noreturn]] void onTerminate() {
  try {
    if (std::exception_ptr error = std::current_exception()) {
      try {
        std::rethrow_exception(error);
      } catch (...) {
        raiseCurrentException();
      }
    }
    raiseAsSystemException(AssertionError(u"Terminated"));
  } catch (...) {
    // No memory left to describe the error: the exit code still tells.
  }
  endProcessAfterDump();
}

// An error that escaped the code of a started thread.
void onThreadFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (...) {
    raiseCurrentException();
  }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
  return handleGuardedException(pointers, true) ? EXCEPTION_CONTINUE_EXECUTION
                                                : EXCEPTION_CONTINUE_SEARCH;
}

void GC_CALLBACK onCollectorAbort(const char* message) {
  ULONG_PTR parameters[2] = {reinterpret_cast<ULONG_PTR>(message), ::GetLastError()};
  ::RaiseException(kCollectorPanicException, 0, 2, parameters);
}

// The collector's warnings come while it holds its lock, where nothing may allocate (so they
// cannot be logged), and by default would go to a file beside the program.
void GC_CALLBACK onCollectorWarning(char*, GC_word) {}

// A frame of the thread's chain of exception registrations (fs:0), kept on the guard's stack.
struct GuardFrame {
  GuardFrame* next;
  void* handler;
  bool onlyWhenInstalled;
};

extern "C" EXCEPTION_DISPOSITION __cdecl guardFrameHandler(EXCEPTION_RECORD* record, void* frame,
                                                           CONTEXT* context, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  EXCEPTION_POINTERS pointers{record, context};
  bool onlyWhenInstalled = static_cast<GuardFrame*>(frame)->onlyWhenInstalled;
  return handleGuardedException(&pointers, onlyWhenInstalled) ? ExceptionContinueExecution
                                                              : ExceptionContinueSearch;
}

// A thread whose stack overflowed has too little left even for the system's exception handling;
// another thread writes its dump while it waits.
struct OverflowDump {
  EXCEPTION_POINTERS* pointers;
  DWORD thread;
};

DWORD WINAPI writeOverflowDump(void* parameter) {
  auto* dump = static_cast<OverflowDump*>(parameter);
  if (!gInstalled.load()) return 0;
  writeEmergencyDumpFor(dump->pointers, dump->thread);
  endProcessAfterDump();
}

LONG WINAPI onStackOverflow(EXCEPTION_POINTERS* pointers) {
  if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW || !gInstalled.load()) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  OverflowDump dump{pointers, ::GetCurrentThreadId()};
  if (HANDLE writer = ::CreateThread(nullptr, 0, writeOverflowDump, &dump, 0, nullptr)) {
    ::WaitForSingleObject(writer, INFINITE);
    ::CloseHandle(writer);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool crashHandlerInstalled() { return gInstalled.load(); }

void installCrashHandler() {
  if (gInstalled.exchange(true)) return;
  GC_set_abort_func(onCollectorAbort);
  GC_set_warn_proc(onCollectorWarning);
  trackCollectorTotals();
  std::set_terminate(onTerminate);
  win::threads::setThreadFailureHandler(onThreadFailure);
  ::SetUnhandledExceptionFilter(onUnhandledException);
  ::AddVectoredExceptionHandler(1, onStackOverflow);
}

void connectUncaughtWorkerHandling() {
  win::threads::setUncaughtTaskHandler(onUncaughtWorkerException);
}

bool handleGuardedException(EXCEPTION_POINTERS* pointers, bool onlyWhenInstalled) {
  // A fault while the dump is written goes straight to the dump's own check.
  if (gInstalled.load() && !dumpInProgress() && redirectToFaultError(pointers)) return true;
  // Without the handler, a guard that only works when it is installed lets the exception go on.
  if (onlyWhenInstalled && !gInstalled.load()) return false;
  writeEmergencyDump(pointers);
  endProcessAfterDump();
}

void raiseAsSystemException(const Error& error) {
  auto parameter = reinterpret_cast<ULONG_PTR>(&error);
  ::RaiseException(kSystemErrorException, EXCEPTION_NONCONTINUABLE, 1, &parameter);
  endProcessAfterDump();
}

namespace detail {

void runGuarded(void (*body)(void*), void* context, bool onlyWhenInstalled) {
  GuardFrame frame{nullptr, reinterpret_cast<void*>(&guardFrameHandler), onlyWhenInstalled};
  asm volatile("movl %%fs:0, %0" : "=r"(frame.next));
  asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  // Also taken out when a C++ exception leaves the body.
  struct Unlink {
    GuardFrame* frame;
    ~Unlink() { asm volatile("movl %0, %%fs:0" : : "r"(frame->next) : "memory"); }
  } unlink{&frame};
  body(context);
}

}  // namespace detail

}  // namespace quil::logging

// What the runtime does with an error that nothing catches while the crash handler is not
// installed (before start-up installs it, or with "nohandler"): its report on standard error and
// abort, as the runtime library's own handler does. That one takes the place of the library's,
// which spells the error's type in source form and brings a demangler of 40 KB for it; this one
// names the type as the compiler encodes it.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (terminating) {
    std::fputs("terminate called recursively\n", stderr);
    std::abort();
  }
  terminating = true;
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fputs("terminate called after throwing an instance of '", stderr);
    std::fputs(type->name(), stderr);
    std::fputs("'\n", stderr);
    try {
      throw;
    } catch (const std::exception& error) {
      std::fputs("  what():  ", stderr);
      std::fputs(error.what(), stderr);
      std::fputs("\n", stderr);
    } catch (...) {
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
