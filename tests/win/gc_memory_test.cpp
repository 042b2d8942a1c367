#include "win/gc_memory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "gc.h"

namespace quil::win {
namespace {

struct Marked {
  char pattern[64];
};

TEST(GcMemoryTest, NewServesCollectorObjects) {
  startMemoryManager();
  auto object = std::make_unique<Marked>();
  EXPECT_NE(GC_base(object.get()), nullptr);
  std::unique_ptr<int[]> array(new int[1000]);
  EXPECT_NE(GC_base(array.get()), nullptr);
}

// An object whose only reference lives in memory the collector cannot scan (a window's user
// data) survives collections, and is freed by delete.
TEST(GcMemoryTest, ObjectsReferencedOnlyByWindowsSurviveCollections) {
  startMemoryManager();
  HWND window =
      ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    auto* object = new Marked;
    std::memset(object->pattern, 0x5A, sizeof object->pattern);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object) ^ 0x1);
  }
  for (int i = 0; i < 3; ++i) {
    std::vector<std::unique_ptr<Marked>> churn;
    churn.reserve(2000);
    for (int j = 0; j < 2000; ++j) churn.push_back(std::make_unique<Marked>());
    GC_gcollect();
  }
  auto* back = reinterpret_cast<Marked*>(::GetWindowLongPtrW(window, GWLP_USERDATA) ^ 0x1);
  for (char c : back->pattern) ASSERT_EQ(c, 0x5A);
  delete back;
  ::DestroyWindow(window);
}

// A thread made directly with CreateThread, in a program that never called startMemoryManager
// itself (this test program), registers on its first allocation and survives a collection.
DWORD WINAPI allocateAndCollect(void* parameter) {
  std::vector<std::unique_ptr<Marked>> kept;
  kept.reserve(1000);
  for (int i = 0; i < 1000; ++i) kept.push_back(std::make_unique<Marked>());
  *static_cast<bool*>(parameter) = GC_thread_is_registered() != 0;
  GC_gcollect();
  return 0;
}

TEST(GcMemoryTest, RawWin32ThreadsRegisterOnFirstAllocation) {
  bool registered = false;
  HANDLE thread = ::CreateThread(nullptr, 0, allocateAndCollect, &registered, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(::WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  ::CloseHandle(thread);
  EXPECT_TRUE(registered);
}

TEST(GcMemoryTest, ThreadsTheSystemStartsMayAllocate) {
  startMemoryManager();
  bool registered = false;
  std::thread worker([&registered] {
    std::vector<std::unique_ptr<Marked>> kept;
    kept.reserve(1000);
    for (int i = 0; i < 1000; ++i) kept.push_back(std::make_unique<Marked>());
    registered = GC_thread_is_registered() != 0;
    GC_gcollect();
  });
  worker.join();
  EXPECT_TRUE(registered);
}

}  // namespace
}  // namespace quil::win

namespace quil::win {
namespace {

// The collector's roots are registered by hand: the program's own writable data must be among
// them. A collectable object whose only reference is a global of the program survives.
void* volatile gOnlyReference = nullptr;  // volatile: the stores must really happen
bool gCollected = false;

void noteCollected(void*, void*) { gCollected = true; }

TEST(GcMemoryTest, TheProgramsOwnDataIsScanned) {
  startMemoryManager();
  // Made on a thread that then ends, so that no stack of a live thread holds a copy.
  std::thread maker([] {
    auto registers = std::make_unique<Marked>();  // the thread's first allocation registers it
    gOnlyReference = GC_MALLOC(256);
    GC_REGISTER_FINALIZER(gOnlyReference, noteCollected, nullptr, nullptr, nullptr);
  });
  maker.join();
  for (int i = 0; i < 3; ++i) {
    GC_gcollect();
    GC_invoke_finalizers();
  }
  EXPECT_FALSE(gCollected);
  gOnlyReference = nullptr;
}

}  // namespace
}  // namespace quil::win
