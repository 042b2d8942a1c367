/*
 * Writes a plain-text report of a system exception from its record and thread context, using fixed
 * buffers on the stack. The entry call claims a process-wide flag, writes a header, lets the
 * exception code choose one of three body writers and finishes with the module list. A body writer
 * may hand back an address, which the list uses to mark the module it lies in. All text passes
 * through one `DumpWriter`, whose destructor sends the last bytes, so the report is complete only
 * when that object goes out of scope. Ending the process is left to the caller.
 */
#include "logging/emergency_dump.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <optional>

#include "support/errors.h"
#include "win/call_stack.h"
#include "win/process_status.h"
#include "win/scoped_handle.h"

namespace quil::logging {
namespace {

// Nothing here allocates: the dump is written from a process that may have run out of memory,
// whose collector may hold its lock, or whose stack may be nearly used up.
constexpr DWORD kModuleRoom = 50;
constexpr DWORD kModuleNameLength = 50;
constexpr std::size_t kPanicMessageBytes = 200;

// Goes from false to true once and is never reset, so a process starts at most one dump.
std::atomic<bool> gDumpInProgress{false};
// The thread that writes, which for a stack overflow is not the one that failed. It stays 0, no
// thread's id, until the flag's winner stores itself.
std::atomic<DWORD> gDumpingThread{0};

class DumpWriter {
 public:
  DumpWriter() {
    // An earlier dump is overwritten; others may read or delete the file while it is open.
    file_.reset(::CreateFileW(L"tmp-kiln.err", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
      // Standard error redirected to a disk file is left out.
      DWORD type = ::GetFileType(error);
      if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) standardError_ = error;
    }
  }
  ~DumpWriter() { flush(); }
  DumpWriter(const DumpWriter&) = delete;
  DumpWriter& operator=(const DumpWriter&) = delete;

  bool open() const { return file_.valid() || standardError_ != nullptr; }

  // Fills the buffer piecewise: with 1000 bytes used, a text of 100 puts 24 in, flushes, and
  // starts the next round with 76. A buffer that is exactly full waits for the next text or the
  // destructor.
  void put(const char* text, std::size_t length) {
    while (length > 0) {
      if (used_ == sizeof buffer_) flush();
      std::size_t n = sizeof buffer_ - used_ < length ? sizeof buffer_ - used_ : length;
      std::memcpy(buffer_ + used_, text, n);
      used_ += n;
      text += n;
      length -= n;
    }
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  // Eight upper-case hexadecimal digits.
  void hex8(std::uintptr_t value) { hex(value, 8); }
  // Upper-case hexadecimal without leading zeros.
  void hexShort(std::uintptr_t value) { hex(value, 1); }

 private:
  // Collects digits from the lowest up, then writes them backwards. 0x2F gives "0000002F" at width
  // 8 and "2F" at width 1; zero at width 1 still gives "0". `width` must not exceed the size of
  // `digits`.
  void hex(std::uintptr_t value, int width) {
    static const char kDigits[] = "0123456789ABCDEF";
    char digits[2 * sizeof value];
    int n = 0;
    while (value != 0 || n < width) {
      digits[n++] = kDigits[value & 15];
      value >>= 4;
    }
    while (n > 0) put(&digits[--n], 1);
  }
  void flush() {
    // Failed writes are left alone: there is nothing better to do with them here.
    for (HANDLE destination : {file_.valid() ? file_.get() : nullptr, standardError_}) {
      if (!destination || used_ == 0) continue;
      DWORD written = 0;
      ::WriteFile(destination, buffer_, static_cast<DWORD>(used_), &written, nullptr);
    }
    // Emptied even after a failed write; otherwise `put` would find no room and loop forever.
    used_ = 0;
  }

  win::ScopedHandle file_;
  HANDLE standardError_ = nullptr;  // not ours: never closed
  char buffer_[1024];
  std::size_t used_ = 0;
};

// Where the program's own module lies, for the "@+0x…" frames.
struct OwnModule {
  std::uintptr_t base = 0;
  std::uintptr_t size = 0;
  // One unsigned comparison checks both ends, since an address below `base` wraps to a huge value.
  // With size 0, as after a failed lookup, no address matches and frames are written as absolute
  // addresses.
  bool contains(std::uintptr_t address) const { return address - base < size; }
};

OwnModule ownModule() {
  OwnModule own;
  HMODULE handle = ::GetModuleHandleW(nullptr);
  MODULEINFO info{};
  if (win::psapi::getModuleInformation(::GetCurrentProcess(), handle, &info, sizeof info)) {
    own.base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
    own.size = info.SizeOfImage;
  }
  return own;
}

// Carries what the frame callback needs through its `void*` context, as a lambda passed as a plain
// function pointer cannot capture.
struct FrameLines {
  DumpWriter* out;
  OwnModule own;
};

void writeFrameLine(DumpWriter& out, const OwnModule& own, std::uintptr_t address) {
  if (own.contains(address)) {
    out.put("  at @+0x");
    out.hexShort(address - own.base);
  } else {
    out.put("  at 0x");
    out.hex8(address);
  }
  out.put("\r\n");
}

void writeStackMapLine(DumpWriter& out) {
  out.put("(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n");
}

void writeFrameWalk(DumpWriter& out, const OwnModule& own, std::uintptr_t framePointer) {
  FrameLines lines{&out, own};
  win::visitFramePointers(
      framePointer, win::kMostFrames,
      [](std::uintptr_t address, void* context) {
        auto* frames = static_cast<FrameLines*>(context);
        writeFrameLine(*frames->out, frames->own, address);
      },
      &lines);
  writeStackMapLine(out);
}

// Returns the address to mark "here" in the module list, when there is one.
std::optional<std::uintptr_t> writeSystemError(DumpWriter& out, const OwnModule& own,
                                               const EXCEPTION_RECORD& record) {
  // The parameter is the address of an `Error` that must still be alive; `raiseAsSystemException`
  // ensures this by not returning while the exception is handled.
  if (record.NumberParameters < 1 || record.ExceptionInformation[0] == 0) return std::nullopt;
  const auto* error = reinterpret_cast<const Error*>(record.ExceptionInformation[0]);
  out.put("quillavon.Kiln");
  char number[12];
  int n = 0;
  auto type = static_cast<unsigned>(error->typeNumber());
  // Runs at least once, so type 0 is written as "0". Type 305 is collected as 5, 0, 3 and then put
  // out in reverse.
  do {
    number[n++] = static_cast<char>('0' + type % 10);
    type /= 10;
  } while (type != 0);
  while (n > 0) out.put(&number[--n], 1);
  out.put("\r\n");
  bool outOfMemory = dynamic_cast<const OutOfMemoryError*>(error) != nullptr;
  if (!outOfMemory && !error->message().empty()) {
    out.put(error->what());
    out.put("\r\n");
  }
  const CallStack* stack = error->stack();
  if (stack == nullptr) return std::nullopt;
  for (std::uintptr_t address : *stack) writeFrameLine(out, own, address);
  writeStackMapLine(out);
  if (stack->empty()) return std::nullopt;
  return stack->front();
}

void writeCollectorPanic(DumpWriter& out, const OwnModule& own, const EXCEPTION_RECORD& record,
                         const CONTEXT& context) {
  const char* message = nullptr;
  DWORD lastError = 0;
  // The order matches the parameters raised in `onCollectorAbort`. With fewer than two, the error
  // code reads 00000000 and the message stays blank.
  if (record.NumberParameters >= 2) {
    message = reinterpret_cast<const char*>(record.ExceptionInformation[0]);
    lastError = static_cast<DWORD>(record.ExceptionInformation[1]);
  }
  out.put("Last error code: ");
  out.hex8(lastError);
  out.put("\r\nGC panic: ");
  if (message) out.put(message, ::strnlen(message, kPanicMessageBytes));
  out.put("\r\n");
  writeFrameWalk(out, own, context.Ebp);
}

std::uintptr_t writeProcessorFault(DumpWriter& out, const OwnModule& own,
                                   const EXCEPTION_RECORD& record, const CONTEXT& context) {
  // Bounded by the array's capacity as well as the record's count, so a wrong count cannot read
  // past the array.
  for (DWORD i = 0; i < record.NumberParameters && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) {
    out.put("Exception parameter: ");
    out.hex8(record.ExceptionInformation[i]);
    out.put("\r\n");
  }
  const struct {
    const char* name;
    DWORD value;
  } registers[] = {{"EAX = ", context.Eax},   {"  EBX = ", context.Ebx}, {"  ECX = ", context.Ecx},
                   {"  EDX = ", context.Edx}, {"ESI = ", context.Esi},   {"  EDI = ", context.Edi},
                   {"  ESP = ", context.Esp}, {"  EBP = ", context.Ebp}};
  // The names carry their own spacing, and a line break follows indexes 3 and 7, giving two rows
  // of four.
  for (int i = 0; i < 8; ++i) {
    out.put(registers[i].name);
    out.hex8(registers[i].value);
    if (i % 4 == 3) out.put("\r\n");
  }
  auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  // The walk starts from EBP, so the place of the fault itself is written separately, ahead of it.
  writeFrameLine(out, own, address);
  writeFrameWalk(out, own, context.Ebp);
  return address;
}

void writeModuleList(DumpWriter& out, std::optional<std::uintptr_t> here) {
  HMODULE modules[kModuleRoom];
  DWORD needed = 0;
  HANDLE process = ::GetCurrentProcess();
  if (!win::psapi::enumProcessModules(process, modules, sizeof modules, &needed)) return;
  DWORD count = needed / sizeof(HMODULE);
  // `needed` covers all modules, even those that did not fit: with 60 loaded, only 50 handles were
  // stored, and the rest are left out.
  if (count > kModuleRoom) count = kModuleRoom;
  HMODULE own = ::GetModuleHandleW(nullptr);
  out.put("List of loaded modules:");
  // Last module first. The test comes before the decrement, so the unsigned index stops at 0 and
  // an empty list runs no round.
  for (DWORD i = count; i-- > 0;) {
    MODULEINFO info{};
    if (!win::psapi::getModuleInformation(process, modules[i], &info, sizeof info)) {
      out.put("\r\n  GetModuleInformation failed");
      continue;
    }
    auto base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
    out.put("\r\n  ");
    out.hex8(base);
    out.put("..");
    // The end is inclusive: base 00400000 with size 0x5000 ends at 00404FFF.
    out.hex8(base + info.SizeOfImage - 1);
    out.put(": ");
    wchar_t name[kModuleNameLength + 1] = {};
    DWORD length = win::psapi::getModuleBaseName(process, modules[i], name, kModuleNameLength + 1);
    if (length > kModuleNameLength) length = kModuleNameLength;
    // A UTF-16 unit needs at most three bytes in UTF-8, so a name of full length fits.
    char bytes[4 * kModuleNameLength];
    int size = ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(length), bytes,
                                     sizeof bytes, nullptr, nullptr);
    if (size > 0) out.put(bytes, static_cast<std::size_t>(size));
    // "@" ties this entry to the "@+0x" frames. The "here" mark goes only to other modules, even
    // when the address lies in this one.
    if (modules[i] == own) {
      out.put(" = @");
    } else if (here && *here - base < info.SizeOfImage) {
      out.put(" <- here is ");
      out.hex8(*here);
    }
  }
  out.put("\r\n");
}

}  // namespace

bool dumpInProgress() { return gDumpInProgress.load(); }

void writeEmergencyDump(EXCEPTION_POINTERS* pointers) {
  writeEmergencyDumpFor(pointers, ::GetCurrentThreadId());
}

void writeEmergencyDumpFor(EXCEPTION_POINTERS* pointers, std::uint32_t threadId) {
  DWORD self = ::GetCurrentThreadId();
  // The exchange tests and claims in one step, so two threads failing together cannot both write.
  if (gDumpInProgress.exchange(true)) {
    // A fault of the dumping thread itself would leave the process without anyone to end it.
    if (gDumpingThread.load() == self) ::TerminateProcess(::GetCurrentProcess(), 127);
    ::ExitThread(127);
  }
  gDumpingThread.store(self);
  DumpWriter out;
  // With neither destination there is nothing to do, but the flag stays set and the caller still
  // ends the process.
  if (!out.open()) return;
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const CONTEXT& context = *pointers->ContextRecord;
  OwnModule own = ownModule();
  out.put("QuilKiln emergency dump from setupwinnative (noHttpLog) 1406191\r\n");
  out.put("======================\r\n");
  out.put("In thread: ");
  out.hex8(threadId);
  out.put("\r\nException code: ");
  out.hex8(record.ExceptionCode);
  out.put("\r\n");
  std::optional<std::uintptr_t> here;
  switch (record.ExceptionCode) {
    case kSystemErrorException:
      here = writeSystemError(out, own, record);
      break;
    case kCollectorPanicException:
      writeCollectorPanic(out, own, record, context);
      break;
    // Any code the program does not raise itself is reported as a processor fault, with parameters
    // and registers.
    default:
      here = writeProcessorFault(out, own, record, context);
      break;
  }
  writeModuleList(out, here);
}

}  // namespace quil::logging
