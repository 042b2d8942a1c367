// Linked only into the test build of the installer (QuillavonSetupFaults): a hook at the door of
// the installation's journal that makes one chosen change fail, so that a test can fail every
// change of a real installation in turn.
//
//   QUIL_FAIL_CHANGE  "N": change N fails before it is made; "N+": just after it was made;
//                     either followed by ",io" for an I/O failure (the disk is full) instead of
//                     an unexpected one
//   QUIL_FAIL_REPORT  a file made when the chosen change failed (none made: the run had fewer
//                     changes)
#include <windows.h>

#include <cstddef>
#include <string>

#include "payload/install_journal.h"
#include "support/errors.h"

namespace {

// No kind of failure the installer knows: it reaches the top-level handling.
class InjectedFailure : public quil::Error {
 public:
  explicit InjectedFailure(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1900; }
};

std::size_t failingChange = 0;
bool failAfterMade = false;
bool failAsIo = false;
wchar_t report[MAX_PATH] = {};

void failChosenChange(std::size_t number, bool made) {
  if (number != failingChange || made != failAfterMade) return;
  HANDLE file = ::CreateFileW(report, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (failAsIo)
    throw quil::WindowsIoError(ERROR_DISK_FULL, u"There is not enough space on the disk.");
  throw InjectedFailure(u"The test build failed this change of the installation");
}

// Reads the variables when the program starts, before anything is installed.
struct ChosenChange {
  ChosenChange() {
    wchar_t text[64] = {};
    DWORD length = ::GetEnvironmentVariableW(L"QUIL_FAIL_CHANGE", text, 64);
    if (length == 0 || length >= 64) return;
    std::wstring chosen(text, length);
    std::size_t at = 0;
    while (at < chosen.size() && chosen[at] >= L'0' && chosen[at] <= L'9')
      failingChange = failingChange * 10 + (chosen[at++] - L'0');
    failAfterMade = at < chosen.size() && chosen[at] == L'+';
    failAsIo = chosen.find(L",io") != std::wstring::npos;
    ::GetEnvironmentVariableW(L"QUIL_FAIL_REPORT", report, MAX_PATH);
    if (failingChange != 0) quil::payload::setChangeHook(failChosenChange);
  }
} chosenChange;

}  // namespace
