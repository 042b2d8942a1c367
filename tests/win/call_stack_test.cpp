#include "win/call_stack.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "support/errors.h"

namespace quil::win {
namespace {

// Three frames of our own between the test and the error.
__attribute__((noinline)) void failDeep(int depth) {
  if (depth == 0) throw IoError(u"deep");
  failDeep(depth - 1);
  asm volatile("");  // keeps the call from becoming a jump
}

bool insideThisProgram(std::uintptr_t address) {
  MODULEINFO info{};
  ::GetModuleInformation(::GetCurrentProcess(), ::GetModuleHandleW(nullptr), &info, sizeof info);
  auto base = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
  return address >= base && address < base + info.SizeOfImage;
}

DWORD WINAPI captureOnThread(void* stack) {
  captureCallStack(*static_cast<CallStack*>(stack));
  return 0;
}

class CallStackTest : public ::testing::Test {
 protected:
  void SetUp() override { setStackCapturer(&captureCallStack); }
  void TearDown() override { setStackCapturer(nullptr); }
};

TEST_F(CallStackTest, ThrownErrorCarriesItsStack) {
  try {
    failDeep(3);
    FAIL() << "no error";
  } catch (const Error& e) {
    ASSERT_NE(e.stack(), nullptr);
    const CallStack& stack = *e.stack();
    ASSERT_GE(stack.size(), 5u);  // Error, four failDeep frames, the test...
    EXPECT_LE(stack.size(), kMostFrames);
    int ours = 0;
    for (std::uintptr_t address : stack) {
      EXPECT_NE(address, 0u);
      if (insideThisProgram(address)) ++ours;
    }
    // At least the frames of failDeep and of the test are code of this program.
    EXPECT_GE(ours, 5);
    EXPECT_TRUE(insideThisProgram(stack[0]));
    // The walk goes on past gtest's frames to the start of the thread in the system's code.
    EXPECT_TRUE(!insideThisProgram(stack.back())) << std::hex << stack.back();
  }
}

TEST_F(CallStackTest, CaptureFromAnotherThreadStaysInItsStack) {
  struct Result {
    CallStack stack;
  } result;
  // Room made here: the new thread does not allocate.
  result.stack.reserve(kMostFrames);
  HANDLE thread = ::CreateThread(nullptr, 0, &captureOnThread, &result.stack, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  ASSERT_FALSE(result.stack.empty());
  EXPECT_LE(result.stack.size(), kMostFrames);
  EXPECT_TRUE(insideThisProgram(result.stack[0]));
}

__attribute__((noinline)) void captureDeep(int depth, CallStack& out) {
  if (depth == 0) {
    captureCallStack(out);
    return;
  }
  captureDeep(depth - 1, out);
  asm volatile("");
}

TEST(CallStackWalkTest, DeepStacksKeepTheirInnermostFrames) {
  CallStack stack;
  captureDeep(10000, stack);
  ASSERT_EQ(stack.size(), kMostFrames);
  EXPECT_TRUE(insideThisProgram(stack.front()));
  EXPECT_TRUE(insideThisProgram(stack.back()));  // still deep inside captureDeep
}

// A chain of frames laid out by hand in this thread's stack.
TEST(CallStackWalkTest, FollowsTheChainAndStopsWhereItBreaks) {
  alignas(8) std::uintptr_t slots[8] = {};
  auto at = [&](int i) { return reinterpret_cast<std::uintptr_t>(&slots[i]); };
  slots[0] = at(2);  // frame 0 -> frame 1
  slots[1] = 0x1001;
  slots[2] = at(4);  // frame 1 -> frame 2, no return address: left out
  slots[3] = 0;
  slots[4] = at(0);  // frame 2 points back down: the walk ends after it
  slots[5] = 0x3001;
  CallStack stack;
  walkFramePointers(at(0), stack, 100);
  EXPECT_EQ(stack, (CallStack{0x1000, 0x3000}));

  stack.clear();
  walkFramePointers(at(0), stack, 1);
  EXPECT_EQ(stack, (CallStack{0x1000}));

  stack.clear();
  walkFramePointers(at(0) + 1, stack, 100);  // not aligned
  EXPECT_TRUE(stack.empty());

  static std::uintptr_t outside[2] = {0, 0x5001};  // not in the stack
  walkFramePointers(reinterpret_cast<std::uintptr_t>(&outside[0]), stack, 100);
  EXPECT_TRUE(stack.empty());
  walkFramePointers(0, stack, 100);
  EXPECT_TRUE(stack.empty());
}

TEST(CallStackWithoutCapturerTest, NoStack) {
  setStackCapturer(nullptr);
  IoError error(u"x");
  EXPECT_EQ(error.stack(), nullptr);
}

}  // namespace
}  // namespace quil::win
