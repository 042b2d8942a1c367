/*
 * Checks the text made from an error: its name, its message if there is one, a line for each
 * captured address, and a closing line. The tests replace the stack capturer with functions that
 * return chosen addresses, or none, so the expected text can be written out exactly. The capturer
 * is shared state and works when an error is constructed, so it must be set before that.
 */
#include "logging/exception_text.h"

#include <gtest/gtest.h>
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <cstdio>
#include <cstring>

namespace quil::logging {
namespace {

std::uintptr_t gAddresses[4];

void captureFixed(CallStack& out) { out.assign(std::begin(gAddresses), std::end(gAddresses)); }
void captureNothing(CallStack& out) { out.clear(); }

std::u16string hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
  return std::u16string(text, text + std::strlen(text));
}

class ExceptionTextTest : public ::testing::Test {
 protected:
  // Removes the capturer even when an assertion ends a test early, so the next test starts without
  // one.
  ~ExceptionTextTest() override { setStackCapturer(nullptr); }
};

TEST_F(ExceptionTextTest, FramesAreNamedByModule) {
  auto own = reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  auto inKernel = reinterpret_cast<std::uintptr_t>(::GetProcAddress(kernel, "GetTickCount"));
  // An address in the program itself is shown as "@" plus its distance from the module's base,
  // here "@+0x1a2b".
  gAddresses[0] = own + 0x1a2b;
  gAddresses[1] = 0;  // left out
  gAddresses[2] = inKernel;
  gAddresses[3] = 0x10;  // in no module
  setStackCapturer(captureFixed);
  IoError failure(u"gone");
  setStackCapturer(nullptr);

  wchar_t name[64];
  DWORD length = ::GetModuleBaseNameW(::GetCurrentProcess(), kernel, name, 64);
  std::u16string kernelName(reinterpret_cast<const char16_t*>(name), length);
  EXPECT_EQ(exceptionText(failure),
            u"quillavon.Kiln1201: gone\r\n\tat @+0x1a2b\r\n\tat " + kernelName + u"+" +
                hex(inKernel - reinterpret_cast<std::uintptr_t>(kernel)) +
                u"\r\n\tat 0x10\r\n"
                u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n");
}

TEST_F(ExceptionTextTest, NoStackEmptyStackAndNoMessage) {
  // Built with no capturer set, which reads differently from a capturer that found no frames. The
  // empty message also drops the ": " after the name.
  AssertionError none(u"");
  EXPECT_EQ(exceptionText(none),
            u"quillavon.Kiln1106\r\n\t(No stacktrace available)\r\n"
            u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n");
  setStackCapturer(captureNothing);
  AssertionError empty(u"m");
  EXPECT_EQ(exceptionText(empty),
            u"quillavon.Kiln1106: m\r\n\t(Empty stacktrace)\r\n"
            u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n");
}

}  // namespace
}  // namespace quil::logging
