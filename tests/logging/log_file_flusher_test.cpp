#include "logging/log_file_flusher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace quil::logging {
namespace {

// A flush the test holds until it lets go, counting the flushes and noting their thread.
struct HeldFlush {
  static inline HANDLE started = nullptr;  // set when a flush begins
  static inline HANDLE release = nullptr;  // the flush waits for it
  static inline std::atomic<int> count{0};
  static inline std::atomic<DWORD> thread{0};
  static inline std::atomic<void*> handle{nullptr};
  static inline std::uint32_t failWith = 0;

  HeldFlush() {
    started = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    count = 0;
    thread = 0;
    handle = nullptr;
    failWith = 0;
  }
  ~HeldFlush() {
    ::SetEvent(release);
    ::CloseHandle(started);
    ::CloseHandle(release);
  }
  HeldFlush(const HeldFlush&) = delete;
  HeldFlush& operator=(const HeldFlush&) = delete;

  static bool flush(void* file, std::uint32_t& error) {
    ++count;
    thread = ::GetCurrentThreadId();
    handle = file;
    ::SetEvent(started);
    ::WaitForSingleObject(release, 10000);
    if (failWith == 0) return true;
    error = failWith;
    return false;
  }
};

void* const kFile = reinterpret_cast<void*>(0x1234);

// The caller goes on while the flush waits for the disk; `finish` waits for it.
TEST(LogFileFlusherTest, FlushesOnItsOwnThreadAndFinishWaitsForIt) {
  HeldFlush held;
  LogFileFlusher flusher(&HeldFlush::flush);
  flusher.request(kFile);
  ASSERT_EQ(::WaitForSingleObject(HeldFlush::started, 10000), WAIT_OBJECT_0);
  EXPECT_NE(HeldFlush::thread.load(), ::GetCurrentThreadId());
  EXPECT_EQ(HeldFlush::handle.load(), kFile);
  EXPECT_EQ(flusher.takeFailure(), 0u);
  ::SetEvent(HeldFlush::release);
  EXPECT_EQ(flusher.finish(), 0u);
  EXPECT_EQ(HeldFlush::count.load(), 1);
}

// Requests made while a flush is under way are served by one flush that begins after them.
TEST(LogFileFlusherTest, RequestsDuringAFlushAreServedByOneMoreFlush) {
  HeldFlush held;
  LogFileFlusher flusher(&HeldFlush::flush);
  flusher.request(kFile);
  ASSERT_EQ(::WaitForSingleObject(HeldFlush::started, 10000), WAIT_OBJECT_0);
  for (int i = 0; i < 3; ++i) flusher.request(kFile);
  EXPECT_EQ(HeldFlush::count.load(), 1);
  ::SetEvent(HeldFlush::release);
  EXPECT_EQ(flusher.finish(), 0u);
  EXPECT_EQ(HeldFlush::count.load(), 2);
  // Nothing is asked for any more: finish returns at once and no flush follows.
  EXPECT_EQ(flusher.finish(), 0u);
  EXPECT_EQ(HeldFlush::count.load(), 2);
}

// A failed flush is told once, to whichever asks first.
TEST(LogFileFlusherTest, AFailedFlushIsToldOnce) {
  HeldFlush held;
  HeldFlush::failWith = ERROR_IO_DEVICE;
  ::SetEvent(HeldFlush::release);
  LogFileFlusher flusher(&HeldFlush::flush);
  flusher.request(kFile);
  EXPECT_EQ(flusher.finish(), static_cast<std::uint32_t>(ERROR_IO_DEVICE));
  EXPECT_EQ(flusher.finish(), 0u);
  flusher.request(kFile);
  ASSERT_EQ(flusher.finish(), static_cast<std::uint32_t>(ERROR_IO_DEVICE));
  HeldFlush::failWith = 0;
  flusher.request(kFile);
  flusher.finish();
  EXPECT_EQ(flusher.takeFailure(), 0u);
}

// The real flush of a file, through a handle of its own.
TEST(LogFileFlusherTest, FlushesAFile) {
  wchar_t folder[MAX_PATH];
  wchar_t path[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
  ASSERT_NE(::GetTempFileNameW(folder, L"qlf", 0, path), 0u);
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, "x", 1, &written, nullptr));
  {
    LogFileFlusher flusher;
    flusher.request(file);
    EXPECT_EQ(flusher.finish(), 0u);
  }
  ::CloseHandle(file);
  // A handle that cannot be flushed: the flush fails and says why.
  HANDLE reading = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);
  {
    LogFileFlusher flusher;
    flusher.request(reading);
    EXPECT_NE(flusher.finish(), 0u);
  }
  ::CloseHandle(reading);
  ::DeleteFileW(path);
}

}  // namespace
}  // namespace quil::logging
