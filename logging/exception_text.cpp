#include "logging/exception_text.h"

#include <windows.h>

#include <vector>

#include "support/hex_text.h"
#include "win/wide_text.h"

namespace quil::logging {
namespace {

constexpr std::size_t kModuleNameLength = 40;

void appendHex(std::u16string& out, std::uintptr_t value) {
  out += u"0x";
  appendLowerHex(out, value);
}

// The loaded modules that frames lie in, each looked up once per text. The loader's records of
// this process answer directly (the module from an address, its size from its own image
// header, its file name); the process-status functions would read the same records through
// the system, which under Wine costs a server round trip per read and tens of milliseconds per
// text.
class ModuleNames {
 public:
  // Appends "name+0x…" for an address inside a module, else the address.
  void appendFrame(std::u16string& out, std::uintptr_t address) {
    const Module* module = find(address);
    if (module == nullptr) {
      appendHex(out, address);
      return;
    }
    out += module->name;
    out += u'+';
    appendHex(out, address - module->base);
  }

 private:
  struct Module {
    std::uintptr_t base;
    std::uintptr_t size;
    std::u16string name;
  };

  const Module* find(std::uintptr_t address) {
    for (const Module& module : modules_) {
      if (address - module.base < module.size) return &module;
    }
    HMODULE handle = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &handle)) {
      return nullptr;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(handle);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const std::uintptr_t size = nt->OptionalHeader.SizeOfImage;
    if (address - base >= size) return nullptr;
    modules_.push_back({base, size, name(handle)});
    return &modules_.back();
  }

  // "@" for the program's own module, else the base name of its file (at most 40 characters).
  static std::u16string name(HMODULE handle) {
    if (handle == ::GetModuleHandleW(nullptr)) return u"@";
    wchar_t path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(handle, path, MAX_PATH);
    std::u16string text = win::fromWide(path, length < MAX_PATH ? length : MAX_PATH);
    std::size_t slash = text.find_last_of(u"\\/");
    if (slash != std::u16string::npos) text.erase(0, slash + 1);
    if (text.size() > kModuleNameLength) text.resize(kModuleNameLength);
    return text;
  }

  std::vector<Module> modules_;
};

// The frame lines of a stack: "\tat " and the place of each address other than 0.
std::u16string frameLines(const CallStack& stack) {
  if (stack.empty()) return u"\t(Empty stacktrace)\r\n";
  std::u16string text;
  ModuleNames modules;
  for (std::uintptr_t address : stack) {
    if (address == 0) continue;
    text += u"\tat ";
    modules.appendFrame(text, address);
    text += u"\r\n";
  }
  return text;
}

}  // namespace

std::u16string exceptionText(const Error& error) {
  std::u16string text = errorSummary(error);
  text += u"\r\n";
  if (const std::u16string* frames = error.stackText(&frameLines)) {
    text += *frames;
  } else {
    text += u"\t(No stacktrace available)\r\n";
  }
  text += kDeobfuscationLine;
  return text;
}

}  // namespace quil::logging
