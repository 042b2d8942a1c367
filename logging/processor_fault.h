// Processor faults as errors of the program: which faults the crash handling turns into a
// `ProcessorFaultError` thrown where the fault happened, and the message that error carries.
#pragma once

#include <cstdint>
#include <string>

#include "support/errors.h"

struct _EXCEPTION_POINTERS;

namespace quil::logging {

// A processor fault (access violation, division by zero, ...) that the surrounding code may
// catch like any other error. Its stack starts at the faulting instruction.
class ProcessorFaultError : public Error {
 public:
  ProcessorFaultError(std::u16string message, CallStack stack)
      : Error(std::move(message), std::move(stack)) {}
  int typeNumber() const override { return 1301; }
};

constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr std::uint32_t kInPageError = 0xC0000006;
constexpr std::uint32_t kBreakpoint = 0x80000003;
constexpr std::uint32_t kAccessWrite = 1;
constexpr std::uint32_t kAccessExecute = 8;

// Whether a fault becomes an error: access violations (but not writes at 0x10000 or above),
// in-page errors, illegal and privileged instructions, invalid dispositions, array bounds, the
// floating-point faults, integer division by zero and overflow, and breakpoints. `accessKind`
// and `address` are the access violation's parameters.
bool isConvertedFault(std::uint32_t code, std::uint32_t accessKind, std::uintptr_t address);

// The code in lower-case hexadecimal; an access violation adds "," + kind + ",0x" + address; an
// in-page error (its address) and a breakpoint (the ECX register) add " with 0x" + `value`
// unless it is 0.
std::u16string faultMessage(std::uint32_t code, std::uint32_t accessKind, std::uintptr_t value);

// When the fault is one to convert, changes the thread's context so that, continued, it throws
// the `ProcessorFaultError` as if the faulting instruction had thrown it; false otherwise.
bool redirectToFaultError(_EXCEPTION_POINTERS* pointers);

}  // namespace quil::logging
