/*
 * Builds the text logged for an error: its summary, one line for each stack address, and a closing
 * line. Addresses are printed relative to the module that contains them, because modules can load
 * at a different base in each run. exceptionText takes a snapshot of the loaded modules only when
 * there are frames to print, and ModuleNames then resolves each address against it.
 */
#include "log/exception_text.h"

#include <windows.h>

#include <vector>

#include "support/hex_text.h"
#include "win/process_status.h"
#include "win/wide_text.h"

namespace quil {
namespace {

constexpr DWORD kModuleRoom = 200;
constexpr DWORD kModuleNameLength = 40;

void appendHex(std::u16string& out, std::uintptr_t value) {
  out += u"0x";
  appendLowerHex(out, value);
}

// The loaded modules of the process, each named at most once per exception text.
class ModuleNames {
 public:
  ModuleNames() {
    HMODULE handles[kModuleRoom];
    DWORD needed = 0;
    HANDLE process = ::GetCurrentProcess();
    // If this fails the list stays empty, and appendFrame prints plain addresses.
    if (!win::psapi::enumProcessModules(process, handles, sizeof handles, &needed)) return;
    // With more modules than there is room for, no names are used.
    if (needed > sizeof handles) return;
    HMODULE own = ::GetModuleHandleW(nullptr);
    for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i) {
      MODULEINFO info{};
      if (!win::psapi::getModuleInformation(process, handles[i], &info, sizeof info)) continue;
      modules_.push_back({handles[i],
                          reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll),
                          info.SizeOfImage,
                          handles[i] == own,
                          false,
                          {}});
    }
  }

  // Appends "name+0x…" for an address inside a module, else the address; false for the latter.
  void appendFrame(std::u16string& out, std::uintptr_t address) {
    for (Module& module : modules_) {
      // Testing the lower bound first keeps the unsigned subtraction from wrapping. With base
      // 0x10000000 and size 0x5000, address 0x10001234 gives offset 0x1234, while 0x10005000 lies
      // just outside.
      if (address < module.base || address - module.base >= module.size) continue;
      out += name(module);
      out += u'+';
      appendHex(out, address - module.base);
      return;
    }
    appendHex(out, address);
  }

 private:
  struct Module {
    HMODULE handle;
    std::uintptr_t base;
    std::uintptr_t size;
    bool own;
    bool named;
    std::u16string name;
  };

  // Looks the name up at the first frame that needs it. The flag is set before the lookup, so a
  // failed one leaves an empty name and is not repeated.
  const std::u16string& name(Module& module) {
    if (!module.named) {
      module.named = true;
      // The program's own executable prints as "@" whatever its file is called.
      if (module.own) {
        module.name.assign(1, u'@');
      } else {
        wchar_t buffer[kModuleNameLength + 1] = {};
        DWORD length = win::psapi::getModuleBaseName(::GetCurrentProcess(), module.handle, buffer,
                                                     kModuleNameLength + 1);
        module.name =
            win::fromWide(buffer, length < kModuleNameLength ? length : kModuleNameLength);
      }
    }
    return module.name;
  }

  std::vector<Module> modules_;
};

}  // namespace

std::u16string exceptionText(const Error& error) {
  std::u16string text = errorSummary(error);
  text += u"\r\n";
  const CallStack* stack = error.stack();
  if (stack == nullptr) {
    text += u"\t(No stacktrace available)\r\n";
  } else if (stack->empty()) {
    text += u"\t(Empty stacktrace)\r\n";
  } else {
    ModuleNames modules;
    for (std::uintptr_t address : *stack) {
      // Zero entries are left out, so a stack holding nothing else prints no frame lines.
      if (address == 0) continue;
      text += u"\tat ";
      modules.appendFrame(text, address);
      text += u"\r\n";
    }
  }
  text += kDeobfuscationLine;
  return text;
}

}  // namespace quil
