/*
 * Exercises the owning handle template in two ways. Integer handles make closing visible: each
 * close appends to a shared vector, so both the number and the order of closes can be compared,
 * and the vector is cleared before use. Kernel handles then show that a real event is closed at
 * scope end and that null and INVALID_HANDLE_VALUE both count as no handle.
 */
#include "win/scoped_handle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace quil::win {
namespace {

// Handles are small numbers; 0 means none. Every close is recorded.
std::vector<int> gClosed;

struct CountingTraits {
  using Handle = int;
  static void closeHandle(int handle) { gClosed.push_back(handle); }
  static bool isHandleValid(int handle) { return handle != 0; }
  static int nullHandle() { return 0; }
};
using Counted = GenericScopedHandle<CountingTraits>;

TEST(ScopedHandleTest, EachHandleIsClosedExactlyOnce) {
  gClosed.clear();
  {
    Counted empty;
    EXPECT_FALSE(empty);
    Counted one(1);
    Counted moved(std::move(one));
    EXPECT_EQ(one.get(), 0);  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_EQ(moved.get(), 1);
    Counted two(2);
    two = std::move(moved);  // closes 2, takes 1
    EXPECT_EQ(gClosed, std::vector<int>{2});
    two.reset(3);  // closes 1
    EXPECT_EQ(gClosed, (std::vector<int>{2, 1}));
    Counted four(4);
    EXPECT_EQ(four.release(), 4);  // given up: never closed
    EXPECT_FALSE(four);
    Counted self(5);
    Counted& alias = self;
    self = std::move(alias);
    EXPECT_EQ(self.get(), 5);
  }
  // Locals die in reverse order of declaration: `self` closes 5, `four` has nothing left, `two`
  // closes 3, and the moved-from owners add nothing. Hence 5 comes before 3.
  EXPECT_EQ(gClosed, (std::vector<int>{2, 1, 5, 3}));
}

TEST(ScopedHandleTest, KernelHandlesAreClosedAndBothNoneValuesMeanNone) {
  HANDLE raw = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    ScopedHandle event(raw);
    EXPECT_TRUE(event.valid());
    DWORD flags = 0;
    EXPECT_TRUE(::GetHandleInformation(raw, &flags));
  }
  DWORD flags = 0;
  EXPECT_FALSE(::GetHandleInformation(raw, &flags)) << "closed by the owner";
  EXPECT_FALSE(ScopedHandle(INVALID_HANDLE_VALUE).valid());
  EXPECT_FALSE(ScopedHandle(nullptr).valid());

  EXPECT_FALSE(ScopedFindHandle(INVALID_HANDLE_VALUE).valid());
  EXPECT_FALSE(ScopedFindHandle().valid());
}

}  // namespace
}  // namespace quil::win
