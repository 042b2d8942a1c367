#include "log/exception_text.h"

namespace quil {

std::u16string exceptionText(const Error& error) {
  std::u16string text = u"quillavon.Kiln";
  for (char c : std::to_string(error.typeNumber())) text += static_cast<char16_t>(c);
  if (!error.message().empty()) text += u": " + error.message();
  text += u"\r\n";
  const CallStack* stack = error.stack();
  if (stack == nullptr) {
    text += u"\t(No stacktrace available)\r\n";
  } else if (stack->empty()) {
    text += u"\t(Empty stacktrace)\r\n";
  } else {
    static const char16_t kDigits[] = u"0123456789abcdef";
    for (std::uintptr_t address : *stack) {
      if (address == 0) continue;
      std::u16string hex;
      for (std::uintptr_t v = address; v != 0; v >>= 4) hex.insert(hex.begin(), kDigits[v & 15]);
      text += u"\tat 0x" + hex + u"\r\n";
    }
  }
  text += kDeobfuscationLine;
  return text;
}

}  // namespace quil
