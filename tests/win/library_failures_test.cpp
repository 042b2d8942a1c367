// The C++ library's own failures as the programs raise them: standard exceptions with the
// library's messages, positions filled in, and the allocation failures with their own types.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// The message of the failure `action` raises; fails the test unless it is a std::exception other
// than an allocation failure.
std::string failureMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::bad_alloc&) {
    ADD_FAILURE() << "an allocation failure";
    return {};
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    ADD_FAILURE() << "not a std::exception";
    return {};
  }
  ADD_FAILURE() << "nothing raised";
  return {};
}

TEST(LibraryFailuresTest, CarryTheLibrarysMessagesWithTheirPositions) {
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string expected;
  };
  const std::u16string text = u"abc";
  const std::string narrow = "abc";
  const Case cases[] = {
      {"substr past the end", [&] { (void)text.substr(5); },
       "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
      {"at past the end", [&] { (void)narrow.at(7); },
       "basic_string::at: __n (which is 7) >= this->size() (which is 3)"},
      {"a vector beyond its limit",
       [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }, "vector::reserve"},
      {"a text beyond its limit", [] { std::u16string().reserve(std::u16string().max_size() + 1); },
       "basic_string::_M_create"},
      {"a refused lock", [] { std::__throw_system_error(EDEADLK); }, std::strerror(EDEADLK)},
      {"a formatted message with %%", [] { std::__throw_out_of_range_fmt("100%% of %s", "it"); },
       "100% of it"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureMessage(c.action), c.expected) << c.what;
}

TEST(LibraryFailuresTest, AMessageLongerThanTheFailureHoldsIsCut) {
  const std::string longText(2000, 'x');
  std::string message =
      failureMessage([&] { std::__throw_out_of_range_fmt("%s!", longText.c_str()); });
  EXPECT_EQ(message, std::string(511, 'x'));
}

TEST(LibraryFailuresTest, AllocationFailuresKeepTheirTypes) {
  EXPECT_THROW(std::__throw_bad_alloc(), std::bad_alloc);
  EXPECT_THROW(std::__throw_bad_array_new_length(), std::bad_array_new_length);
}

}  // namespace
