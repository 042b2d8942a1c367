// The crash handling, run for real: processor faults caught as errors in this process, and the
// emergency dump, the exit code 127 and the orderly shutdown in child processes (this test
// program started again on one of its scenarios below).
#include "logging/crash_handler.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "logging/collector_statistics.h"
#include "logging/emergency_dump.h"
#include "logging/logger.h"
#include "logging/processor_fault.h"
#include "logging/worker_shutdown.h"
#include "tests/common/scratch_folder.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

#define GC_NO_THREAD_REDIRECTS
#include "gc.h"

namespace quil::logging {
namespace {

// --- Faults that the code around them catches -------------------------------------------------
// Each one faults on purpose, which is what the analyzer reports of them.
// NOLINTBEGIN(clang-analyzer-core.NullDereference,clang-analyzer-core.DivideZero,clang-analyzer-core.CallAndMessage)

__attribute__((noinline)) int readAt(volatile int* address) { return *address; }
__attribute__((noinline)) void writeAt(volatile int* address) { *address = 7; }
__attribute__((noinline)) int divide(int a, int b) {
  volatile int divisor = b;
  return a / divisor;
}
__attribute__((noinline)) void callAt(std::uintptr_t address) {
  reinterpret_cast<void (*)()>(address)();
}
__attribute__((noinline)) void illegalInstruction() { asm volatile("ud2"); }
__attribute__((noinline)) void breakpointWithEcx(std::uint32_t ecx) {
  asm volatile("int3" : : "c"(ecx) : "memory");
}
// A fault in a function that has destructors to run: the local is cleaned up on the way out.
int gCleanups = 0;
__attribute__((noinline)) int readWithCleanup(volatile int* address) {
  struct Cleanup {
    ~Cleanup() { ++gCleanups; }
  } cleanup;
  std::u16string text = u"local";
  return *address + static_cast<int>(text.size());
}
// NOLINTEND(clang-analyzer-core.NullDereference,clang-analyzer-core.DivideZero,clang-analyzer-core.CallAndMessage)

volatile int gSink = 0;

std::u16string caughtFault(void (*fault)()) {
  try {
    fault();
  } catch (const ProcessorFaultError& error) {
    return error.message();
  }
  return u"(no error)";
}

class ConvertedFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::threads::startMainThread();
    installCrashHandler();
  }
};

TEST_F(ConvertedFaultTest, FaultsBecomeErrorsThatTheCallerCatches) {
  struct Case {
    void (*fault)();
    const char16_t* message;
  } cases[] = {
      {[] { readAt(nullptr); }, u"c0000005,0,0x0"},
      {[] { readAt(reinterpret_cast<int*>(0x1234)); }, u"c0000005,0,0x1234"},
      {[] { writeAt(reinterpret_cast<int*>(0xFFF0)); }, u"c0000005,1,0xfff0"},
      {[] { callAt(0); }, u"c0000005,8,0x0"},
      {[] { gSink = divide(1, 0); }, u"c0000094"},
      {[] { illegalInstruction(); }, u"c000001d"},
      {[] { breakpointWithEcx(0xAB12); }, u"80000003 with 0xab12"},
      {[] { breakpointWithEcx(0); }, u"80000003"},
  };
  // Twice: a converted fault leaves the thread fit for the next one.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(caughtFault(c.fault), c.message) << round;
  }
}

TEST_F(ConvertedFaultTest, UnwindingRunsTheDestructorsOfTheFaultingFunction) {
  gCleanups = 0;
  EXPECT_EQ(caughtFault([] { readWithCleanup(nullptr); }), u"c0000005,0,0x0");
  EXPECT_EQ(gCleanups, 1);
}

TEST_F(ConvertedFaultTest, TheErrorsStackStartsAtTheFaultingInstruction) {
  // Called through a pointer, so that the fault happens in readAt itself, not in a copy of it.
  int (*volatile reader)(volatile int*) = readAt;
  try {
    gSink = reader(nullptr);
    FAIL() << "no fault";
  } catch (const ProcessorFaultError& error) {
    ASSERT_NE(error.stack(), nullptr);
    ASSERT_GE(error.stack()->size(), 2u);
    auto first = error.stack()->front();
    auto begin = reinterpret_cast<std::uintptr_t>(&readAt);
    EXPECT_GE(first, begin);
    EXPECT_LT(first, begin + 64) << "inside readAt";
    EXPECT_EQ(error.typeNumber(), 1301);
  }
}

TEST(FaultConversionTest, WhichFaultsAreConverted) {
  const struct {
    std::uint32_t code;
    std::uint32_t kind;
    std::uintptr_t address;
    bool converted;
  } cases[] = {
      {0xC0000005, 0, 0x7FFF0000, true}, {0xC0000005, 1, 0xFFFF, true},
      {0xC0000005, 1, 0x10000, false},   {0xC0000005, 8, 0x401000, true},
      {0xC0000006, 0, 0, true},          {0xC000001D, 0, 0, true},
      {0xC0000026, 0, 0, true},          {0xC000008C, 0, 0, true},
      {0xC000008D, 0, 0, true},          {0xC0000094, 0, 0, true},
      {0xC0000095, 0, 0, true},          {0xC0000096, 0, 0, true},
      {0x80000003, 0, 0, true},          {0xC00000FD, 0, 0, false},  // stack overflow
      {0xC000008B, 0, 0, false},         {0xC0000097, 0, 0, false},
      {0xEC5EBD11, 0, 0, false},         {0xEBAD9C9C, 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isConvertedFault(c.code, c.kind, c.address), c.converted) << std::hex << c.code;
  }
}

TEST(FaultConversionTest, MessagesOfFaults) {
  const struct {
    std::uint32_t code;
    std::uint32_t kind;
    std::uintptr_t value;
    const char16_t* message;
  } cases[] = {
      {0xC0000005, 8, 0xDEADBEEF, u"c0000005,8,0xdeadbeef"},
      {0xC0000006, 0, 0x5000, u"c0000006 with 0x5000"},
      {0xC0000006, 0, 0, u"c0000006"},
      {0xC0000094, 0, 0x5000, u"c0000094"},
      {0x80000003, 0, 0x1, u"80000003 with 0x1"},
  };
  for (const auto& c : cases) EXPECT_EQ(faultMessage(c.code, c.kind, c.value), c.message);
}

TEST(CrashGuardTest, CppExceptionsPassThroughAndTheGuardIsTakenOut) {
  auto chainHead = [] {
    void* head;
    asm volatile("movl %%fs:0, %0" : "=r"(head));
    return head;
  };
  void* before = chainHead();
  void* inside = nullptr;
  EXPECT_THROW(runUnderCrashGuard(false,
                                  [&] {
                                    inside = chainHead();
                                    throw IoError(u"through");
                                  }),
               IoError);
  EXPECT_NE(inside, before);
  EXPECT_EQ(chainHead(), before);
  int ran = 0;
  runUnderCrashGuard(true, [&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(chainHead(), before);
}

// --- Collector figures ------------------------------------------------------------------------

TEST(CollectorStatisticsTest, CountersThatWrapKeepGrowing) {
  const struct {
    std::uint64_t previous;
    std::uint32_t reading;
    std::uint64_t expected;
  } cases[] = {
      {0, 100, 100},
      {0xFFFFFF00, 0x10, 0x100000010},
      {0x1FFFFFFFF, 5, 0x200000005},
      {0x100000010, 0x20, 0x100000020},
      {0x100000010, 0x10, 0x100000010},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrapCounter(c.previous, c.reading), c.expected);
}

TEST(CollectorStatisticsTest, FiguresOfTheRunningCollector) {
  CollectorStatistics stats;
  EXPECT_EQ(stats.sourceName(), u"boehm");
  ASSERT_EQ(stats.count(), 5);
  const char16_t* keys[] = {u"free_bytes", u"heap_size", u"bytes_since_gc", u"total_bytes",
                            u"gc_no"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stats.key(i).value_or(u"?"), keys[i]);
  EXPECT_FALSE(stats.key(5).has_value());
  EXPECT_EQ(stats.value(5), StatisticsSource::kNoValue);
  EXPECT_GT(stats.value(1), 0);
  std::int64_t total = stats.value(3);
  std::int64_t collections = stats.value(4);
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(64);
  for (int i = 0; i < 64; ++i) blocks.emplace_back(new char[64 * 1024]);
  GC_gcollect();
  EXPECT_GE(stats.value(3), total + std::int64_t{64} * 64 * 1024);
  EXPECT_GT(stats.value(4), collections);
}

TEST(CollectorStatisticsTest, MemoryReportLayout) {
  std::string report;
  for (char16_t c : memoryReport()) report += static_cast<char>(c);
  EXPECT_TRUE(std::regex_match(
      report, std::regex(R"(\[windows\.workingSet=[0-9'.]+ ?[kMG]?B \| boehm: free_bytes=[^,]+, )"
                         R"(heap_size=[^,]+B, bytes_since_gc=[^,]+, total_bytes=[^,]+B, )"
                         R"(gc_no=[0-9']+\])")))
      << report;
}

}  // namespace
}  // namespace quil::logging
