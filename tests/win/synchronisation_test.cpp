/*
 * Checks the named mutex functions and the wait functions against real kernel objects. The mutex
 * tests follow a name from its first creation to the closing of its last handle, and also use a
 * name that belongs to an event. The wait tests use manual-reset events, which stay set after a
 * wait, so later steps build on the state that earlier ones left.
 */
#include "win/synchronisation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// A name no other test process uses.
std::u16string uniqueName(std::u16string_view base) {
  // The process id keeps two test processes that run at once from meeting in the same named
  // object.
  return u"QuilTest" + std::u16string(base) + decimalText(::GetCurrentProcessId());
}

ScopedHandle namedEvent(const std::u16string& name) {
  return ScopedHandle(::CreateEventW(nullptr, TRUE, FALSE, wide(name)));
}

TEST(SynchronisationTest, MutexLivesWhileAHandleIsOpen) {
  const std::u16string name = uniqueName(u"Mutex");
  EXPECT_FALSE(openMutex(kMutexExistenceAccess, false, name));
  EXPECT_FALSE(mutexExists(name));
  // Starts with the opposite of the expected answer, so the check below fails if createMutex does
  // not write it.
  bool existed = true;
  ScopedHandle first = createMutex(name, nullptr, &existed, false, false);
  ASSERT_TRUE(first);
  EXPECT_FALSE(existed);
  ScopedHandle second = createMutex(name, nullptr, &existed, false, false);
  ASSERT_TRUE(second);
  EXPECT_TRUE(existed);
  EXPECT_TRUE(mutexExists(name));
  ScopedHandle opened = openMutex(kMutexExistenceAccess, false, name);
  EXPECT_TRUE(opened);
  // Three handles refer to one mutex by now. Closing `opened` and `first` leaves `second`, so the
  // name still exists; it goes when `second` is closed.
  opened.reset();
  first.reset();
  EXPECT_TRUE(mutexExists(name));
  second.reset();
  EXPECT_FALSE(mutexExists(name));
  // Names are case-sensitive.
  ScopedHandle again = createMutex(name, nullptr, nullptr, false, false);
  std::u16string otherCase = name;
  // Only the leading Q changes, so the two names differ in nothing but case.
  otherCase[0] = u'q';
  EXPECT_FALSE(mutexExists(otherCase));
  EXPECT_TRUE(mutexExists(name));
}

TEST(SynchronisationTest, NoNameIsNoMutex) {
  EXPECT_FALSE(openMutex(kMutexExistenceAccess, false, std::nullopt));
  // An unnamed mutex never exists before.
  bool existed = true;
  EXPECT_TRUE(createMutex(std::nullopt, nullptr, &existed, true, false));
  EXPECT_FALSE(existed);
}

TEST(SynchronisationTest, NameOfAnotherKindOfObjectRaisesWindowsError) {
  const std::u16string name = uniqueName(u"Event");
  ScopedHandle event = namedEvent(name);
  ASSERT_TRUE(event);
  // The first pass opens and the second creates; both must fail in the same way because the name
  // belongs to an event.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0) {
        openMutex(kMutexExistenceAccess, false, name);
      } else {
        createMutex(name, nullptr, nullptr, false, false);
      }
      ADD_FAILURE() << "a mutex of an event's name, attempt " << attempt;
    } catch (const IoError&) {
      ADD_FAILURE() << "mutex failures are not I/O errors";
    } catch (const WindowsError& error) {
      // ERROR_INVALID_HANDLE is 6, the number that the message has to start with; rfind with
      // position 0 looks for the text at the very start only.
      EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));
      EXPECT_EQ(error.message().rfind(u"[6] ", 0), 0u) << error.what();
    }
  }
}

TEST(SynchronisationTest, WaitOneResults) {
  ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  // A timeout of 0 tests the state and returns at once.
  EXPECT_EQ(waitOne(event.get(), 0), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  EXPECT_EQ(waitOne(event.get(), 30), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  ::SetEvent(event.get());
  EXPECT_EQ(waitOne(event.get(), kWaitForever), static_cast<std::uint32_t>(WAIT_OBJECT_0));
  EXPECT_THROW(waitOne(reinterpret_cast<HANDLE>(0x1234), 0), WindowsError);
}

TEST(SynchronisationTest, WaitAllResults) {
  ScopedHandle first(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle second(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const std::vector<HANDLE> both{first.get(), second.get()};
  ::SetEvent(second.get());
  // Only the second event is set, so waiting for both runs out of time.
  EXPECT_EQ(waitAll(both, true, 20), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  // When any handle is enough, the result is WAIT_OBJECT_0 plus the index of the one that is set,
  // here 1.
  EXPECT_EQ(waitAll(both, false, 20), static_cast<std::uint32_t>(WAIT_OBJECT_0 + 1));
  ::SetEvent(first.get());
  // The earlier wait did not reset the second event, so setting the first completes the pair.
  EXPECT_EQ(waitAll(both, true, kWaitForever), static_cast<std::uint32_t>(WAIT_OBJECT_0));
  // Windows takes at most 64 handles at once.
  const std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, first.get());
  EXPECT_THROW(waitAll(tooMany, false, 0), WindowsError);
}

}  // namespace
}  // namespace quil::win
