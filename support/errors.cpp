/*
 * Builds the errors' messages and attaches the call stack. The Error constructor keeps the message
 * as UTF-16 and UTF-8 and asks the installed capturer for the frames; when memory runs out it
 * falls back to one stack reserved in advance. Copies of an error share the captured stack, whose
 * text is rendered on first request. The derived kinds differ in how they compose their message.
 */
#include "support/errors.h"

#include <atomic>
#include <new>

#include "support/text_codecs.h"

namespace quil {
namespace {
std::atomic<StackCapturer> gCapturer{nullptr};

// Room for a whole stack (a capturer keeps at most 4095 frames), made while memory is left; the
// first error that finds no memory for its own list keeps 10 frames in it, later ones none.
constexpr std::size_t kMostCapturedFrames = 4095;
constexpr std::size_t kSpareFrames = 10;
// One reserve for the whole process. taken goes from false to true once and is not reset, so a
// single error can own the stack.
struct SpareStack {
  std::shared_ptr<CapturedStack> stack;
  std::atomic<bool> taken{false};
};

SpareStack& spareStack() {
  // The object is never deleted, so it stays usable for errors made while static objects are being
  // destroyed.
  static SpareStack* spare = [] {
    auto* made = new SpareStack();
    made->stack = std::make_shared<CapturedStack>();
    made->stack->frames.reserve(kMostCapturedFrames);
    return made;
  }();
  return *spare;
}

}  // namespace

void setStackCapturer(StackCapturer capturer) {
  // Allocates the reserve before the capturer becomes visible to other threads, so a constructor
  // that runs out of memory finds it ready instead of having to allocate it then.
  if (capturer) spareStack();
  gCapturer.store(capturer);
}

Error::Error(std::u16string message)
    : message_(std::move(message)), utf8_(encodeUtf8String(message_)) {
  if (StackCapturer capture = gCapturer.load()) {
    try {
      auto stack = std::make_shared<CapturedStack>();
      capture(stack->frames);
      stack_ = std::move(stack);
    } catch (const std::bad_alloc&) {
      SpareStack& spare = spareStack();
      // exchange returns the previous value, so when several threads run out of memory at once
      // just one sees false and goes on. The others keep a null stack_, which stack and stackText
      // report as null.
      if (spare.taken.exchange(true)) return;
      try {
        capture(spare.stack->frames);  // within the reserved room: nothing to allocate
        if (spare.stack->frames.size() > kSpareFrames) spare.stack->frames.resize(kSpareFrames);
        stack_ = spare.stack;
      } catch (const std::bad_alloc&) {
      }
    }
  }
}

// Does not call the capturer, so the frames given by the caller are the ones reported.
Error::Error(std::u16string message, CallStack stack)
    : message_(std::move(message)),
      utf8_(encodeUtf8String(message_)),
      stack_(std::make_shared<CapturedStack>()) {
  stack_->frames = std::move(stack);
}

Error::~Error() = default;
Error::Error(const Error&) = default;
Error& Error::operator=(const Error&) = default;

const char* Error::what() const noexcept { return utf8_.c_str(); }

const std::u16string* Error::stackText(StackRenderer render) const {
  if (!stack_) return nullptr;
  CapturedStack& stack = *stack_;
  // Threads that ask at the same time wait for one rendering, and a later call's render is
  // ignored. If render throws, the flag stays unset and the next call tries again.
  std::call_once(stack.rendered, [&] { stack.text = render(stack.frames); });
  return &stack.text;
}

// Both forms change together, so what and message keep telling the same text. Pointers from an
// earlier what may no longer be valid.
void Error::setMessage(std::u16string message) {
  message_ = std::move(message);
  utf8_ = encodeUtf8String(message_);
}

// The base starts with an empty message because the text is put together in the body. A position
// of more than 100 characters puts the message on its own line.
FormatError::FormatError(std::u16string_view position, std::u16string_view message) : Error(u"") {
  std::u16string text(position);
  text += position.size() > 100 ? u":\n" : u": ";
  text += message;
  setMessage(std::move(text));
}

std::u16string errorSummary(const Error& error) {
  std::u16string text = u"quillavon.Kiln";
  for (char c : std::to_string(error.typeNumber())) text += static_cast<char16_t>(c);
  if (!error.message().empty()) {
    text += u": ";
    text += error.message();
  }
  return text;
}

std::u16string windowsErrorMessage(std::uint32_t code, std::u16string_view systemText) {
  std::u16string number;
  // The cast makes codes with the top bit set negative: 0x80070005 appears as -2147024891.
  for (char c : std::to_string(static_cast<std::int32_t>(code))) number += static_cast<char16_t>(c);
  if (systemText.empty()) return u"Error " + number;
  return u"[" + number + u"] " + std::u16string(systemText);
}

WindowsIoError::WindowsIoError(std::uint32_t code, std::u16string_view systemText)
    : IoError(windowsErrorMessage(code, systemText)), code_(code) {}

WindowsIoError::WindowsIoError(std::uint32_t code, std::u16string_view systemText,
                               std::u16string path)
    : IoError(windowsErrorMessage(code, systemText)), code_(code), path_(std::move(path)) {}

WindowsError::WindowsError(std::uint32_t code, std::u16string_view systemText)
    : Error(windowsErrorMessage(code, systemText)), code_(code) {}

}  // namespace quil
