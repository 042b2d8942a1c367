#include "payload/resource_loader.h"

#include <windows.h>

#include <string>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::payload {

std::span<const std::uint8_t> lockResource(std::uint32_t identifier) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  if (module == nullptr) win::throwLastIoError();
  return lockResource(module, identifier);
}

std::span<const std::uint8_t> lockResource(HMODULE module, std::uint32_t identifier) {
  std::u16string name = u"#" + decimalText(identifier);
  HRSRC found = ::FindResourceExW(module, L"#10", win::wide(name), 0);
  if (found == nullptr) win::throwLastIoError();
  ::SetLastError(ERROR_SUCCESS);
  DWORD size = ::SizeofResource(module, found);
  if (size == 0) {
    // An empty resource is legal; a failing call sets the last error.
    if (::GetLastError() != ERROR_SUCCESS) win::throwLastIoError();
    return {};
  }
  HGLOBAL loaded = ::LoadResource(module, found);
  if (loaded == nullptr) win::throwLastIoError();
  const void* locked = ::LockResource(loaded);
  if (locked == nullptr) throw IoError(u"LockResource returned NULL");
  return {static_cast<const std::uint8_t*>(locked), size};
}

Bytes loadResource(std::uint32_t identifier) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  if (module == nullptr) win::throwLastIoError();
  return loadResource(module, identifier);
}

Bytes loadResource(HMODULE module, std::uint32_t identifier) {
  std::span<const std::uint8_t> bytes = lockResource(module, identifier);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace quil::payload
