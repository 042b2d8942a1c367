#include "win/shortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdint>
#include <string>

#include "win/com_functions.h"
#include "win/com_ptr.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// The shell link class and the two interfaces used on it.
constexpr CLSID kShellLinkClass = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellLinkInterface = {
    0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kPersistFileInterface = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Only failure codes raise; success codes other than S_OK, such as S_FALSE, pass.
void check(HRESULT result) {
  if (FAILED(result)) throw windowsIoError(static_cast<std::uint32_t>(result));
}

}  // namespace

void createShortcut(std::u16string_view linkPath,
                    std::optional<std::u16string_view> workingDirectory,
                    std::optional<std::u16string_view> target,
                    std::optional<std::u16string_view> iconPath, int iconIndex,
                    std::optional<std::u16string_view> arguments) {
  // Declared first, so the link is released before COM is uninitialised.
  ComInitialisation com;
  check(com.result());
  ComPtr<IShellLinkW> link;
  check(coCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                         link.putVoid()));
  // An absent part is skipped, but a given empty text is still set. The temporary string lives
  // until the end of the full expression, so it outlasts the call that reads it.
  if (workingDirectory) check(link->SetWorkingDirectory(wide(std::u16string(*workingDirectory))));
  if (target) check(link->SetPath(wide(std::u16string(*target))));
  // iconIndex counts only together with iconPath.
  if (iconPath) check(link->SetIconLocation(wide(std::u16string(*iconPath)), iconIndex));
  if (arguments) check(link->SetArguments(wide(std::u16string(*arguments))));
  ComPtr<IPersistFile> file;
  check(link->QueryInterface(kPersistFileInterface, file.putVoid()));
  // Saving comes last because the file records the properties set so far. FALSE means that
  // linkPath does not become the object's current file.
  check(file->Save(wide(std::u16string(linkPath)), FALSE));
}

std::optional<std::u16string> shortcutTarget(std::u16string_view linkPath) {
  ComInitialisation com;
  check(com.result());
  ComPtr<IShellLinkW> link;
  check(coCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                         link.putVoid()));
  ComPtr<IPersistFile> file;
  check(link->QueryInterface(kPersistFileInterface, file.putVoid()));
  check(file->Load(wide(std::u16string(linkPath)), STGM_READ));
  std::u16string target(MAX_PATH + 1, u'\0');
  HRESULT result =
      link->GetPath(wideMutable(target), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH);
  check(result);
  target.resize(target.find(u'\0'));
  if (result == S_FALSE || target.empty()) return std::nullopt;
  return target;
}

}  // namespace quil::win
