#include "logging/processor_fault.h"

#include <windows.h>

#include "support/hex_text.h"
#include "support/value_format.h"
#include "win/call_stack.h"

namespace quil::logging {
namespace {

constexpr std::uintptr_t kLowestProtectedWrite = 0x10000;

// Entered in place of the faulting instruction, as if that instruction had called it: the
// return address on the stack points just past the fault's address, so the unwinder finds the
// faulting function's handlers for that instruction. The registers carry the fault's figures.
[[noreturn]] __attribute__((regparm(3), noinline)) void throwFaultError(std::uint32_t code,
                                                                        std::uint32_t accessKind,
                                                                        std::uintptr_t value) {
  CallStack stack;
  // The first frame is the faulting instruction (or, for a call into nowhere, the call).
  win::walkFramePointers(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)), stack,
                         win::kMostFrames);
  throw ProcessorFaultError(faultMessage(code, accessKind, value), std::move(stack));
}

}  // namespace

bool isConvertedFault(std::uint32_t code, std::uint32_t accessKind, std::uintptr_t address) {
  switch (code) {
    case kAccessViolation:
      return !(accessKind == kAccessWrite && address >= kLowestProtectedWrite);
    case kInPageError:
    case 0xC000001D:  // illegal instruction
    case 0xC0000026:  // invalid disposition
    case 0xC000008C:  // array bounds exceeded
    case 0xC0000095:  // integer overflow
    case 0xC0000096:  // privileged instruction
    case kBreakpoint:
      return true;
    default:
      // The floating-point faults and integer division by zero.
      return code >= 0xC000008D && code <= 0xC0000094;
  }
}

std::u16string faultMessage(std::uint32_t code, std::uint32_t accessKind, std::uintptr_t value) {
  std::u16string text;
  appendLowerHex(text, code);
  if (code == kAccessViolation) {
    text += u',';
    appendDecimal(text, accessKind);
    text += u",0x";
    appendLowerHex(text, value);
  } else if ((code == kInPageError || code == kBreakpoint) && value != 0) {
    text += u" with 0x";
    appendLowerHex(text, value);
  }
  return text;
}

bool redirectToFaultError(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  CONTEXT& context = *pointers->ContextRecord;
  std::uint32_t code = record.ExceptionCode;
  std::uint32_t accessKind = 0;
  std::uintptr_t value = 0;
  if (code == kAccessViolation || code == kInPageError) {
    if (record.NumberParameters >= 2) {
      accessKind = static_cast<std::uint32_t>(record.ExceptionInformation[0]);
      value = record.ExceptionInformation[1];
    }
  } else if (code == kBreakpoint) {
    value = context.Ecx;
  }
  if (!isConvertedFault(code, accessKind, value)) return false;
  if (code == kAccessViolation && accessKind == kAccessExecute && context.Eip == value) {
    // A call into memory that holds no code: the stack already carries the call's return
    // address, so the error is thrown as if the called function had thrown it.
  } else {
    context.Esp -= sizeof(DWORD);
    *reinterpret_cast<DWORD*>(context.Esp) = context.Eip + 1;
  }
  context.Eax = code;
  context.Edx = accessKind;
  context.Ecx = static_cast<DWORD>(value);
  context.Eip = reinterpret_cast<DWORD>(&throwFaultError);
  return true;
}

}  // namespace quil::logging
