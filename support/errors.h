// The error kinds of the whole program: one small hierarchy rooted in `Error`. Failures travel as
// these exceptions; callers catch the kinds they expect and let the rest reach the top level.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quil {

// Code addresses of a captured call stack, innermost first.
using CallStack = std::vector<std::uintptr_t>;

// The stack an error captured, with its text once something rendered it.
struct CapturedStack {
  CallStack frames;
  std::once_flag rendered;
  std::u16string text;
};

// The platform layer installs a capturer at start-up; without one, errors carry no stack.
using StackCapturer = void (*)(CallStack& out);
void setStackCapturer(StackCapturer capturer);

class Error : public std::exception {
 public:
  explicit Error(std::u16string message);
  ~Error() override;
  Error(const Error&);
  Error& operator=(const Error&);

  const std::u16string& message() const { return message_; }
  // Number of the kind; the exception text names it as "quillavon.Kiln" + number.
  virtual int typeNumber() const = 0;
  // The message as UTF-8, for std::exception users.
  const char* what() const noexcept override;
  // The stack captured when the error was made, or null when none was captured.
  const CallStack* stack() const { return stack_ ? &stack_->frames : nullptr; }
  // The text of that stack, made by `render` at the first call and kept: an error that several
  // sinks write, or that is logged and then shown, is turned into text once. Null without a
  // stack. Copies of an error share the text.
  using StackRenderer = std::u16string (*)(const CallStack& frames);
  const std::u16string* stackText(StackRenderer render) const;

 protected:
  // Keeps `stack` as the error's call stack instead of capturing the current one (an error made
  // on behalf of a frame other than the creator's, such as a processor fault's).
  Error(std::u16string message, CallStack stack);
  void setMessage(std::u16string message);

 private:
  std::u16string message_;
  std::string utf8_;
  std::shared_ptr<CapturedStack> stack_;
};

// Malformed text or data; the message may start with a source position.
class FormatError : public Error {
 public:
  explicit FormatError(std::u16string message) : Error(std::move(message)) {}
  // position + ": " + message, or position + ":\n" + message when the position is long.
  FormatError(std::u16string_view position, std::u16string_view message);
  int typeNumber() const override { return 1101; }
};

class OutOfMemoryError : public Error {
 public:
  explicit OutOfMemoryError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1102; }
};

class IllegalMonitorStateError : public Error {
 public:
  explicit IllegalMonitorStateError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1103; }
};

// An argument outside what an operation accepts (a negative time, a priority out of range).
class ArgumentError : public Error {
 public:
  explicit ArgumentError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1104; }
};

// An illegal state of an object (a thread started twice).
class IllegalStateError : public Error {
 public:
  explicit IllegalStateError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1105; }
};

// A failed `checkNotNull` or internal consistency check.
class AssertionError : public Error {
 public:
  explicit AssertionError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1106; }
};

// An I/O failure with a plain message.
class IoError : public Error {
 public:
  explicit IoError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1201; }
};

// An I/O failure of a Windows call: message "[" + code + "] " + the system's text.
class WindowsIoError : public IoError {
 public:
  WindowsIoError(std::uint32_t code, std::u16string_view systemText);
  // The same failure on a named file or stream; the message does not change.
  WindowsIoError(std::uint32_t code, std::u16string_view systemText, std::u16string path);
  std::uint32_t code() const { return code_; }
  // The file or stream the failure concerns; empty when none was named.
  const std::u16string& path() const { return path_; }
  int typeNumber() const override { return 1202; }

 private:
  std::uint32_t code_;
  std::u16string path_;
};

// A failure of a non-I/O Windows call (mutexes, waits, window messages); not an IoError.
class WindowsError : public Error {
 public:
  WindowsError(std::uint32_t code, std::u16string_view systemText);
  std::uint32_t code() const { return code_; }
  int typeNumber() const override { return 1203; }

 private:
  std::uint32_t code_;
};

// The error as a person reads it: its kind ("quillavon.Kiln" + the kind's number) and, when it
// has one, ": " + its message. The first line of the error's exception text in the log.
std::u16string errorSummary(const Error& error);

// "[" + code + "] " + text (code as signed decimal), or "Error " + code without a system text:
// the message form of both Windows error kinds.
std::u16string windowsErrorMessage(std::uint32_t code, std::u16string_view systemText);

}  // namespace quil
