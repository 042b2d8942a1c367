#include "win/call_stack.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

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

TEST(CallStackWithoutCapturerTest, NoStack) {
  setStackCapturer(nullptr);
  IoError error(u"x");
  EXPECT_EQ(error.stack(), nullptr);
}

}  // namespace
}  // namespace quil::win
