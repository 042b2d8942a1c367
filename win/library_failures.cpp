// The failures that the C++ library raises from its own code (a container asked to grow past
// what it can hold, a position outside a text, a lock that cannot be taken), thrown without the
// library's exception classes for them. Those keep their message in a reference-counted string
// type of their own; its code, with the library's second string type, number formatting and
// error categories, came to 90 KB of the installer for failures that a correct run never meets.
//
// Every function the library calls for them is defined here, all in this one object, so that
// the library's own object for them is never linked besides. A failure is a `std::exception` whose
// `what()` is the library's message, so that every handler that reports a foreign failure
// reports it as before; the allocation failures keep their standard types.
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <string>  // the library's declarations of the functions below
#include <typeinfo>

namespace quil::win {
namespace {

// A failure of the library with its message; the text lives in the exception object itself,
// so that raising it allocates nothing beyond the exception.
class LibraryFailure final : public std::exception {
 public:
  LibraryFailure() = default;
  explicit LibraryFailure(const char* message) { append(message); }

  const char* what() const noexcept override { return text_; }

  // Adds text; what does not fit is cut off.
  void append(const char* text) {
    if (text == nullptr) text = "(null)";
    while (*text != '\0' && length_ + 1 < sizeof text_) text_[length_++] = *text++;
    text_[length_] = '\0';
  }

  void appendDecimal(std::size_t value) {
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char text[24];
    for (std::size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    append(text);
  }

 private:
  std::size_t length_ = 0;
  char text_[512] = {};
};

[[noreturn]] void fail(const char* message) { throw LibraryFailure(message); }

}  // namespace
}  // namespace quil::win

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

void __throw_logic_error(const char* message) { quil::win::fail(message); }
void __throw_domain_error(const char* message) { quil::win::fail(message); }
void __throw_invalid_argument(const char* message) { quil::win::fail(message); }
void __throw_length_error(const char* message) { quil::win::fail(message); }
void __throw_out_of_range(const char* message) { quil::win::fail(message); }
void __throw_runtime_error(const char* message) { quil::win::fail(message); }
void __throw_range_error(const char* message) { quil::win::fail(message); }
void __throw_overflow_error(const char* message) { quil::win::fail(message); }
void __throw_underflow_error(const char* message) { quil::win::fail(message); }

// The library's messages with positions ("%s: __pos (which is %zu) > this->size() (which is
// %zu)") use the conversions %s, %zu and %%; any other is kept as it stands.
void __throw_out_of_range_fmt(const char* format, ...) {
  quil::win::LibraryFailure failure;
  va_list arguments;
  va_start(arguments, format);
  char piece[2] = {};
  for (const char* c = format; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      failure.append(va_arg(arguments, const char*));
      ++c;
    } else if (c[0] == '%' && c[1] == 'z' && c[2] == 'u') {
      failure.appendDecimal(va_arg(arguments, std::size_t));
      c += 2;
    } else if (c[0] == '%' && c[1] == '%') {
      failure.append("%");
      ++c;
    } else {
      piece[0] = *c;
      failure.append(piece);
    }
  }
  va_end(arguments);
  throw failure;
}

// A lock or a once-only call that the thread library refused: the message of the error number,
// as the library's generic error category words it. The library's definition lives beside its
// error categories; a program that uses those (file systems, streams: the tests) links that one
// instead of this.
__attribute__((weak)) void __throw_system_error(int code) { quil::win::fail(std::strerror(code)); }

}  // namespace std
