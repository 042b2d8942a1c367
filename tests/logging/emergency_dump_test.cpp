// The emergency dump and the ends of a failing process, seen from outside: this test program
// starts itself again on one of the scenarios below (disabled, so that they run only when asked
// for) in a scratch folder, and reads the exit code, "tmp-kiln.err" and standard error.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "logging/crash_handler.h"
#include "logging/logger.h"
#include "support/errors.h"
#include "tests/common/scratch_folder.h"
#include "win/call_stack.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

#define GC_NO_THREAD_REDIRECTS
#include "gc.h"

namespace quil::logging {
namespace {

// --- Scenarios, run in the child ----------------------------------------------------------------

__attribute__((noinline)) void writeHigh() { *reinterpret_cast<volatile int*>(0x12345678) = 1; }
// A read of address 0, the fault the test is about.
__attribute__((noinline)) int readNull() {
  // The read goes through a volatile pointer, so it counts as an effect of its own and is kept
  // even though the caller throws the result away.
  return *static_cast<volatile int*>(nullptr);  // NOLINT(clang-analyzer-core.NullDereference)
}

// The order matters for errors: a stack is captured while an error is being constructed, so the
// capturer has to be in place before a scenario throws. The dump tests look for those frames.
void startCrashHandling() {
  setStackCapturer(&win::captureCallStack);
  win::threads::startMainThread();
  installCrashHandler();
}

// Logs to a file in the current folder, as a run with QUILLAVON_LOG=file does.
void startFileLog() {
  installLogger();
  logger().configure(true, false);
}

TEST(CrashScenario, DISABLED_WriteFault) {
  startCrashHandling();
  writeHigh();
}

// The bound is volatile, so the compiler cannot work out where the recursion ends. It lies out of
// reach: 2^30 frames of at least 512 bytes would need 512 GiB, so a 32-bit process runs out of
// stack long before.
volatile int gDeepest = 1 << 30;
// Takes the result of the recursion; a volatile store cannot be dropped, so the calls that feed it
// stay as well.
volatile int gSinkDepth = 0;

// Each frame hands its own to the next, so the recursion cannot become a loop.
__attribute__((noinline)) int recurse(int depth, volatile char* caller) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth + caller[0]);
  if (depth == gDeepest) return 0;
  // The frame is read again after the call returns, so each level must keep its 512 bytes until
  // then and the stack really grows.
  return recurse(depth + 1, frame) + frame[0];
}

TEST(CrashScenario, DISABLED_StackOverflow) {
  startCrashHandling();
  volatile char start[1] = {0};
  gSinkDepth = recurse(0, start);
}

// Only the main thread is registered and no crash handler is installed, so the process ends with
// the fault's own code, 0xC0000005, instead of 127.
TEST(CrashScenario, DISABLED_WriteFaultWithoutHandler) {
  win::threads::startMainThread();
  // The system's own handling, without its error window.
  ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
  writeHigh();
}

// Also runs without installCrashHandler, so a dump in the folder can only come from the guard
// around the call.
TEST(CrashScenario, DISABLED_WriteFaultInGuardWithoutHandler) {
  win::threads::startMainThread();
  runUnderCrashGuard(false, [] { writeHigh(); });
}

TEST(CrashScenario, DISABLED_UncaughtFault) {
  startCrashHandling();
  // Unlike the write to 0x12345678, this fault reaches the dump as a converted error with the
  // message "c0000005,0,0x0", not as a raw exception with registers.
  readNull();
}

TEST(CrashScenario, DISABLED_UncaughtErrorOnMainThread) {
  startCrashHandling();
  // GoogleTest would normally catch this and report a failed test; runScenario passes
  // --gtest_catch_exceptions=0 so that it leaves the test body uncaught.
  throw IllegalStateError(u"nobody catches this");
}

TEST(CrashScenario, DISABLED_ErrorEscapesThread) {
  startCrashHandling();
  // The letter U+00E9 checks the encoding of the dump: the parent expects it as the two UTF-8
  // bytes C3 A9.
  auto thread = win::threads::newThread([] { throw IoError(u"disk on fire \u00e9"); });
  win::threads::start(thread);
  // Keeps the main thread waiting while the worker fails. Without it the scenario could finish
  // first and end with GoogleTest's exit code.
  win::threads::join(*thread);
}

TEST(CrashScenario, DISABLED_ThreadsFaultAtOnce) {
  startCrashHandling();
  // The event is manual-reset (second argument TRUE), so one SetEvent releases all eight threads;
  // an auto-reset event would let a single one through. The pause before it gives the threads time
  // to reach their wait.
  HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::shared_ptr<win::threads::ThreadRecord>> all;
  for (int i = 0; i < 8; ++i) {
    all.push_back(win::threads::newThread([go] {
      ::WaitForSingleObject(go, INFINITE);
      writeHigh();
    }));
    win::threads::start(all.back());
  }
  ::Sleep(200);
  ::SetEvent(go);
  // If the faults ended only their threads, these joins would return and the sleep below would
  // hold the process for 10 seconds, beyond the 9 seconds the parent accepts.
  for (auto& thread : all) win::threads::join(*thread);
  ::Sleep(10000);
}

TEST(CrashScenario, DISABLED_CollectorPanic) {
  startCrashHandling();
  // The text is 19 + 300 = 319 bytes long, so a cut at 200 bytes shows: index 199 is the 200th
  // byte, and the 119 bytes after it must be missing from the dump.
  std::string message = "collector gave up: " + std::string(300, 'x');
  message[199] = 'E';  // the last byte that is written
  // Calls the abort function that the collector currently holds, so the path of a collector
  // failure is taken without damaging a heap.
  GC_get_abort_func()(message.c_str());
}

TEST(CrashScenario, DISABLED_ErrorEscapesTask) {
  win::threads::startMainThread();
  connectUncaughtWorkerHandling();
  startFileLog();
  win::threads::QuilThread task(5, u"work", [] { throw IoError(u"task failed"); });
  // The main thread then sleeps for 60 seconds, which also keeps the task object alive. Waking up
  // would end the run with exit code 0 too, so the parent tells the two endings apart by time: it
  // allows 25 seconds.
  task.start();
  ::Sleep(60000);
}

TEST(CrashScenario, DISABLED_OutOfMemoryEscapesTask) {
  win::threads::startMainThread();
  connectUncaughtWorkerHandling();
  startFileLog();
  // Differs from the scenario above only in the type of the error, which is what makes the memory
  // report appear in the log.
  win::threads::QuilThread task(5, u"work", [] { throw OutOfMemoryError(u"no more"); });
  task.start();
  ::Sleep(60000);
}

// --- The parent's side --------------------------------------------------------------------------

enum class StandardError { kPipe, kDiskFile };

struct Outcome {
  // Stays empty when the child could not be started or had to be killed at the time limit, so a
  // comparison with an expected code fails in both cases.
  std::optional<std::uint32_t> exitCode;
  std::string dump;  // "tmp-kiln.err", empty when there is none
  // Kept apart from the text because an empty file and a missing one both leave `dump` empty.
  bool dumpExists = false;
  std::string standardError;
  std::string log;  // the log files' content, one after the other
  DWORD milliseconds = 0;
};

std::wstring ownProgram() {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

// Starts this program on one scenario, collects its standard error while it runs, and reads the
// files it left once it has ended. The child's current folder is the scratch folder, so its dump
// and logs land there; everything is read into the outcome before the folder object goes away.
Outcome runScenario(const std::wstring& name, StandardError mode = StandardError::kPipe) {
  test::TempFolder folder;
  Outcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (mode == StandardError::kPipe) {
    // Both ends are created inheritable; the next call takes that from the read end, so the child
    // is given only the end it writes to.
    EXPECT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  } else {
    writeEnd = ::CreateFileW(folder.file(L"stderr.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // Standard output is discarded, which keeps GoogleTest's progress lines out of the results.
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = nul;
  startup.hStdError = writeEnd;
  // The filter selects a single scenario, for example CrashScenario.DISABLED_WriteFault, and the
  // second flag is needed because a disabled test is skipped even when it is named. The quotes
  // keep a program path with spaces in one piece.
  std::wstring line = L"\"" + ownProgram() + L"\" --gtest_filter=CrashScenario.DISABLED_" + name +
                      L" --gtest_also_run_disabled_tests --gtest_catch_exceptions=0";
  // CreateProcessW may write into its command line, so it gets a modifiable copy with its own
  // terminating zero.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION process{};
  // Tick counts are unsigned, so the differences taken from this one stay right even if the
  // counter wraps to 0 in between.
  DWORD start = ::GetTickCount();
  BOOL started = ::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.path().c_str(), &startup, &process);
  ::CloseHandle(writeEnd);
  ::CloseHandle(nul);
  // An ASSERT macro returns without a value and so cannot be used in a function that returns an
  // Outcome; hence the check and the separate return.
  EXPECT_TRUE(started);
  if (!started) return outcome;
  // Reads standard error while the child runs; a program the child started (a debugger) may
  // keep the pipe open beyond the child's end, so the child's end ends the reading.
  auto drain = [&] {
    DWORD available = 0;
    // Peeking first avoids a blocking ReadFile on an empty pipe. With standard error on disk
    // `readEnd` is null and nothing is read here.
    while (readEnd && ::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) &&
           available > 0) {
      char chunk[4096];
      DWORD got = 0;
      if (!::ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
      outcome.standardError.append(chunk, got);
    }
  };
  bool ended = false;
  // The pipe has to be emptied in every round, because a child that fills it blocks until someone
  // reads. The round that sees the end drains once more and so picks up the last bytes. The limit
  // of 90 seconds leaves room for the longest sleep in a scenario, 60 seconds.
  while (!ended && ::GetTickCount() - start < 90000) {
    ended = ::WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
    drain();
  }
  if (ended) {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) outcome.exitCode = code;
  } else {
    ::TerminateProcess(process.hProcess, 1);
  }
  outcome.milliseconds = ::GetTickCount() - start;
  if (readEnd) ::CloseHandle(readEnd);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  outcome.dumpExists =
      ::GetFileAttributesW(folder.file(L"tmp-kiln.err").c_str()) != INVALID_FILE_ATTRIBUTES;
  outcome.dump = test::readWholeFile(folder.file(L"tmp-kiln.err"));
  if (mode == StandardError::kDiskFile) {
    outcome.standardError = test::readWholeFile(folder.file(L"stderr.txt"));
  }
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(folder.file(L"log_NORMAL*.txt").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    // FindFirstFileW has already delivered the first match, so it is read before the next one is
    // asked for.
    do {
      outcome.log += test::readWholeFile(folder.file(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  return outcome;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // The search goes on one character after the last match, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool matches(const std::string& text, const char* pattern) {
  return std::regex_search(text, std::regex(pattern));
}

// Stops before the thread's number, which differs from run to run.
const char kHeader[] =
    "QuilKiln emergency dump from setupwinnative (noHttpLog) 1406191\r\n"
    "======================\r\n"
    "In thread: ";
const char kStackMap[] = "(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n";

// The module list closes every dump: the program itself is marked "= @".
void expectModuleList(const std::string& dump) {
  EXPECT_TRUE(
      matches(dump, "List of loaded modules:(\r\n  [0-9A-F]{8}\\.\\.[0-9A-F]{8}: [^\r]+)+\r\n$"))
      << dump;
  // The test program must be built as logging_tests.exe for this line to match.
  EXPECT_TRUE(matches(dump, "\r\n  [0-9A-F]{8}\\.\\.[0-9A-F]{8}: logging_tests\\.exe = @\r\n"))
      << dump;
  EXPECT_TRUE(matches(dump, "\r\n  [0-9A-F]{8}\\.\\.[0-9A-F]{8}: ntdll\\.dll")) << dump;
}

TEST(EmergencyDumpTest, WriteFaultDumpsRegistersAndFramesAndEndsWith127) {
  Outcome outcome = runScenario(L"WriteFault");
  ASSERT_EQ(outcome.exitCode, 127u);
  const std::string& dump = outcome.dump;
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // dump begins with the header.
  EXPECT_EQ(dump.rfind(kHeader, 0), 0u) << dump;
  // For an access violation the first parameter is the kind of access, 1 for a write, and the
  // second is the address, here the one writeHigh uses.
  EXPECT_TRUE(
      matches(dump,
              "In thread: [0-9A-F]{8}\r\nException code: C0000005\r\n"
              "Exception parameter: 00000001\r\n"
              "Exception parameter: 12345678\r\n"
              "EAX = [0-9A-F]{8}  EBX = [0-9A-F]{8}  ECX = [0-9A-F]{8}  EDX = [0-9A-F]{8}\r\n"
              "ESI = [0-9A-F]{8}  EDI = [0-9A-F]{8}  ESP = [0-9A-F]{8}  EBP = [0-9A-F]{8}\r\n"
              "(  at @\\+0x[0-9A-F]+\r\n){3,}"))
      << dump;
  EXPECT_EQ(occurrences(dump, kStackMap), 1);
  expectModuleList(dump);
  EXPECT_EQ(outcome.standardError, dump) << "a pipe gets the same dump";
}

TEST(EmergencyDumpTest, StackOverflowIsNotConvertedButDumped) {
  Outcome outcome = runScenario(L"StackOverflow");
  ASSERT_EQ(outcome.exitCode, 127u);
  // The parameter lines are optional in this pattern, but the registers must follow them directly,
  // as in the dump of a raw exception.
  EXPECT_TRUE(
      matches(outcome.dump,
              "\r\nException code: C00000FD\r\n(Exception parameter: [0-9A-F]{8}\r\n)*EAX = "))
      << outcome.dump;
  expectModuleList(outcome.dump);
}

TEST(EmergencyDumpTest, StandardErrorOnDiskGetsNothing) {
  Outcome outcome = runScenario(L"WriteFault", StandardError::kDiskFile);
  ASSERT_EQ(outcome.exitCode, 127u);
  // Shows that a dump was written at all; otherwise the silence on standard error would prove
  // nothing.
  EXPECT_EQ(outcome.dump.rfind(kHeader, 0), 0u);
  EXPECT_EQ(outcome.standardError.find("QuilKiln"), std::string::npos) << outcome.standardError;
}

TEST(EmergencyDumpTest, UncaughtErrorsDumpTheErrorAndItsStack) {
  const struct {
    const wchar_t* scenario;
    const char* error;
  } cases[] = {
      {L"UncaughtErrorOnMainThread", "quillavon.Kiln1105\r\nnobody catches this\r\n"},
      {L"ErrorEscapesThread", "quillavon.Kiln1201\r\ndisk on fire \xC3\xA9\r\n"},
      // A converted fault that nobody catches.
      {L"UncaughtFault", "quillavon.Kiln1301\r\nc0000005,0,0x0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.error);
    Outcome outcome = runScenario(c.scenario);
    ASSERT_EQ(outcome.exitCode, 127u);
    const std::string& dump = outcome.dump;
    EXPECT_EQ(dump.rfind(kHeader, 0), 0u) << dump;
    // The error's name and message must follow the code line directly, and its first frame must
    // follow the message. The code is the same for all three cases, the converted fault included.
    std::string expected = std::string("\r\nException code: EC5EBD11\r\n") + c.error;
    EXPECT_NE(dump.find(expected + "  at @+0x"), std::string::npos) << dump;
    EXPECT_EQ(occurrences(dump, kStackMap), 1) << dump;
    EXPECT_EQ(dump.find("Exception parameter"), std::string::npos) << dump;
    expectModuleList(dump);
  }
}

TEST(EmergencyDumpTest, CollectorPanicCarriesItsFirst200Bytes) {
  Outcome outcome = runScenario(L"CollectorPanic");
  ASSERT_EQ(outcome.exitCode, 127u);
  const std::string& dump = outcome.dump;
  std::string message = "collector gave up: " + std::string(300, 'x');
  message[199] = 'E';
  EXPECT_TRUE(matches(dump, "\r\nException code: EBAD9C9C\r\nLast error code: [0-9A-F]{8}\r\n"))
      << dump;
  // The frames must begin right after the 200th byte, so one byte more or less in the message
  // fails the test.
  EXPECT_NE(dump.find("\r\nGC panic: " + message.substr(0, 200) + "\r\n  at "), std::string::npos)
      << dump;
  EXPECT_EQ(occurrences(dump, kStackMap), 1);
  EXPECT_EQ(dump.find(" <- here is "), std::string::npos) << "no address is marked";
  expectModuleList(dump);
}

TEST(EmergencyDumpTest, OneDumpWhenThreadsFaultAtOnce) {
  Outcome outcome = runScenario(L"ThreadsFaultAtOnce");
  ASSERT_EQ(outcome.exitCode, 127u);
  EXPECT_EQ(occurrences(outcome.dump, "QuilKiln emergency dump"), 1) << outcome.dump;
  EXPECT_EQ(occurrences(outcome.dump, "List of loaded modules:"), 1) << outcome.dump;
  EXPECT_EQ(occurrences(outcome.standardError, "QuilKiln emergency dump"), 1);
  // The limit lies below the 10 seconds the scenario sleeps after its joins.
  EXPECT_LT(outcome.milliseconds, 9000u) << "the dump ended the process, not the scenario";
}

// While it lives, Wine's debugger reports a fault of a program without showing its crash window
// (which would wait for a person under the test display).
class NoCrashWindow {
 public:
  NoCrashWindow() {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineDbg", 0, nullptr, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
    DWORD size = sizeof previous_;
    // Remembers whether the value existed, because the destructor must either write the old number
    // back or delete the value; a restored 0 would not be the same as no value.
    hadValue_ = ::RegQueryValueExW(key_, kName, nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
    DWORD off = 0;
    ::RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
  }
  ~NoCrashWindow() {
    if (hadValue_) {
      ::RegSetValueExW(key_, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_),
                       sizeof previous_);
    } else {
      ::RegDeleteValueW(key_, kName);
    }
    ::RegCloseKey(key_);
  }
  // A copy would restore the setting and close the same key a second time.
  NoCrashWindow(const NoCrashWindow&) = delete;
  NoCrashWindow& operator=(const NoCrashWindow&) = delete;

 private:
  static constexpr const wchar_t* kName = L"ShowCrashDialog";
  HKEY key_ = nullptr;
  DWORD previous_ = 0;
  bool hadValue_ = false;
};

TEST(EmergencyDumpTest, WithoutHandlerTheSystemHandlesTheFault) {
  NoCrashWindow noWindow;
  Outcome outcome = runScenario(L"WriteFaultWithoutHandler");
  ASSERT_TRUE(outcome.exitCode.has_value());
  // A process ended by an unhandled exception has the exception's code as its exit code.
  EXPECT_EQ(*outcome.exitCode, 0xC0000005u);
  EXPECT_FALSE(outcome.dumpExists);
  // The guard around a window message's dispatch writes the dump all the same.
  outcome = runScenario(L"WriteFaultInGuardWithoutHandler");
  ASSERT_EQ(outcome.exitCode, 127u);
  EXPECT_TRUE(matches(outcome.dump, "\r\nException code: C0000005\r\n")) << outcome.dump;
}

TEST(WorkerShutdownTest, AnErrorEscapingATaskEndsTheProcessInOrder) {
  Outcome outcome = runScenario(L"ErrorEscapesTask");
  ASSERT_EQ(outcome.exitCode, 0u);
  EXPECT_LT(outcome.milliseconds, 25000u) << "ended by the shutdown thread, not the deadline";
  EXPECT_FALSE(outcome.dumpExists);
  EXPECT_EQ(occurrences(outcome.log, "{%]ZZB"), 1) << outcome.log;
  EXPECT_EQ(occurrences(outcome.log, "task failed"), 2) << "the thread layer's record and ours";
  EXPECT_EQ(outcome.log.find("boehm"), std::string::npos) << "no memory report";
}

TEST(WorkerShutdownTest, OutOfMemoryAddsTheMemoryReport) {
  Outcome outcome = runScenario(L"OutOfMemoryEscapesTask");
  ASSERT_EQ(outcome.exitCode, 0u);
  EXPECT_EQ(occurrences(outcome.log, "{%]ZZB"), 1) << outcome.log;
  // The amounts may have any form up to the next separator; only the collection number is limited
  // to digits and apostrophes.
  EXPECT_TRUE(matches(outcome.log,
                      "\\[windows\\.workingSet=[^|]+ \\| boehm: free_bytes=[^,]+, "
                      "heap_size=[^,]+, bytes_since_gc=[^,]+, total_bytes=[^,]+, "
                      "gc_no=[0-9']+\\]"))
      << outcome.log;
}

}  // namespace
}  // namespace quil::logging
