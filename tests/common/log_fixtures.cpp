/*
 * Gives log sink tests real files, a controlled time and a view of what gets logged. LogFolder
 * makes its folder on construction, lets a test fill and inspect it through the Windows file
 * calls, and deletes it on destruction. ManualClock and CapturingTarget each put themselves in a
 * global slot and give it back in the destructor, so nested ones must end in reverse order of
 * their creation.
 */
#include "common/log_fixtures.h"

#include <windows.h>

#include <algorithm>

#include "win/wide_text.h"

namespace quil::test {
namespace {

// The folder must end in a backslash, since names are appended to it directly. RemoveDirectoryW
// takes only an empty folder, so the contents go first, depth first, and the search handle is
// closed before it.
void removeTree(const std::u16string& folder) {
  WIN32_FIND_DATAW data;
  std::u16string pattern = folder + u"*";
  HANDLE find = ::FindFirstFileW(win::wide(pattern), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name = win::fromWide(data.cFileName);
      if (name == u"." || name == u"..") continue;
      std::u16string path = folder + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path + u"\\");
      } else {
        ::DeleteFileW(win::wide(path));
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(win::wide(folder));
}

FILETIME fileTimeOf(std::int64_t millis) {
  // Moves the start from 1970 to 1601 and turns milliseconds into units of 100 ns: 0 becomes
  // 116444736000000000 ticks, stored as high 27111902 and low 3577643008.
  std::uint64_t ticks = static_cast<std::uint64_t>(millis + 11644473600000LL) * 10000;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

}  // namespace

LogFolder::LogFolder() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  std::u16string base = win::fromWide(temp) + u"quil-logtest-" +
                        win::fromWide(std::to_wstring(::GetCurrentProcessId()).c_str()) + u"-";
  // The process id keeps parallel test programs apart and the counter separates folders within
  // one. A name left over from an earlier run makes CreateDirectoryW fail, and the next number is
  // tried.
  for (;;) {
    path_ = base + win::fromWide(std::to_wstring(++counter).c_str()) + u"\\";
    if (::CreateDirectoryW(win::wide(path_), nullptr)) break;
  }
}

LogFolder::~LogFolder() { removeTree(path_); }

void LogFolder::makeFile(const std::u16string& name, const std::string& content,
                         std::int64_t modified) {
  std::u16string path = path_ + name;
  // CREATE_ALWAYS empties an existing file, so a second call with the same name replaces content
  // and time.
  HANDLE file = ::CreateFileW(win::wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  // The time is set after the write, because writing would itself move the modification time to
  // the present.
  FILETIME time = fileTimeOf(modified);
  ::SetFileTime(file, nullptr, nullptr, &time);
  ::CloseHandle(file);
}

std::vector<std::u16string> LogFolder::names() const {
  std::vector<std::u16string> found;
  WIN32_FIND_DATAW data;
  std::u16string pattern = path_ + u"*";
  HANDLE find = ::FindFirstFileW(win::wide(pattern), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    std::u16string name = win::fromWide(data.cFileName);
    if (name != u"." && name != u"..") found.push_back(name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  // Sorts by UTF-16 code unit, not as Windows does: "B" comes before "a", and "log.10" before
  // "log.2".
  std::sort(found.begin(), found.end());
  return found;
}

bool LogFolder::exists(const std::u16string& name) const {
  std::u16string path = path_ + name;
  return ::GetFileAttributesW(win::wide(path)) != INVALID_FILE_ATTRIBUTES;
}

std::string LogFolder::read(const std::u16string& name) const {
  std::u16string path = path_ + name;
  // Sharing write access lets a test read a log that a sink still holds open for writing.
  HANDLE file = ::CreateFileW(win::wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
    content.append(chunk, got);
  ::CloseHandle(file);
  return content;
}

ManualClock::ManualClock(std::int64_t start) {
  // Set before the source is installed, so the first reading already gives `start`. `now` is
  // static, which lets the lambda work without a capture.
  now = start;
  previous_ = logging::setLogClockSource([] { return now; });
}

ManualClock::~ManualClock() { logging::setLogClockSource(previous_); }

CapturingTarget::CapturingTarget() : previous_(logTarget()) { setLogTarget(this); }

CapturingTarget::~CapturingTarget() { setLogTarget(previous_); }

void CapturingTarget::log(const LogValue& message, OptionalText description, std::uint32_t level,
                          OptionalText tag) {
  CapturedRecord record;
  // Other kinds of message leave the text empty, and a missing description or tag becomes an empty
  // string. LogRecorder keeps those cases apart.
  if (message.kind() == LogValue::Kind::kText) record.message = message.text();
  if (message.kind() == LogValue::Kind::kError) record.message = message.error()->message();
  record.description = description.value_or(u"");
  record.level = level;
  record.tag = tag.value_or(u"");
  records.push_back(std::move(record));
}

}  // namespace quil::test
