// Crash handling: what happens to a processor fault, an error that nothing caught, and a fatal
// error of the collector. Installed, the handler turns the common processor faults into
// `ProcessorFaultError`s where they happen; what still reaches the top of a thread, and every
// fatal collector error, ends in the emergency dump and exit code 127. An error escaping a
// worker's task instead ends the process in an orderly way (see `onUncaughtWorkerException`).
#pragma once

#include <type_traits>

#include "support/errors.h"

struct _EXCEPTION_POINTERS;

namespace quil::logging {

// Sets the handler-installed flag, hands the collector its fatal-error hook, switches on the
// conversion of processor faults and sends errors that reach the top of a thread, or that no
// code catches, to the emergency dump. Once, right before logging is configured, unless
// QUILLAVON_LOG says "nohandler".
void installCrashHandler();
bool crashHandlerInstalled();

// Connects errors that escape a worker's task to `onUncaughtWorkerException`; at start-up, with
// or without the crash handler.
void connectUncaughtWorkerHandling();

// What a guard does with an exception that nothing inside it handled: converts a processor fault
// when the handler is installed (true: continue the thread, which then throws); otherwise writes
// the emergency dump (see `writeEmergencyDump`) and ends the process with 127 when it was
// written; false lets the exception go on to the system.
bool handleGuardedException(_EXCEPTION_POINTERS* pointers, bool onlyWhenInstalled);

// Raises the error as the system exception that the guards turn into the emergency dump; does
// not return.
[[noreturn]] void raiseAsSystemException(const Error& error);

namespace detail {
void runGuarded(void (*body)(void*), void* context, bool onlyWhenInstalled);
}

// Runs `body` under a guard for what escapes it as a system exception (a fault, a raised error):
// the dispatch of window messages runs under one with `onlyWhenInstalled` false, so that a fault
// there writes the dump even without the handler. C++ exceptions pass through unchanged.
template <typename Body>
void runUnderCrashGuard(bool onlyWhenInstalled, Body&& body) {
  using Callable = std::remove_reference_t<Body>;
  detail::runGuarded([](void* context) { (*static_cast<Callable*>(context))(); }, &body,
                     onlyWhenInstalled);
}

}  // namespace quil::logging
