// quil-logsample OUTDIR STRINGSFILE: writes one sample log twice through the installer's own log
// file sink, as "OUTDIR\raw\log_NORMAL_setupwinnative.txt" without the strings file and as
// "OUTDIR\readable\log_NORMAL_setupwinnative.txt" with it (found in the current directory, as
// the installer finds it). The sample uses every code of the strings file as a tag, in a
// description and inside messages, so that a reader of raw logs can be held to the same text.
// Its messages hold raw message codes among their values: they are the bytes a log holds.
#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "logging/file_log_settings.h"
#include "logging/log_file_writer.h"
#include "logging/logger.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace {

using quil::logging::LogRecord;

std::string readWhole(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string bytes;
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[65536];
  DWORD got = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  ::CloseHandle(file);
  return bytes;
}

// The codes of the strings file's entry lines, in file order.
std::vector<std::u16string> codesOf(const std::wstring& stringsFile) {
  std::string text = readWhole(stringsFile);
  std::vector<std::u16string> codes;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.rfind("\"{%]", 0) == 0 && line.size() > 7)
      codes.push_back(quil::decodeUtf8(line.substr(1, 6)));
    start = end + 1;
  }
  return codes;
}

// Codes as tags, descriptions and message parts; paths with spaces, line breaks, an error.
std::vector<LogRecord> sampleRecords(const std::vector<std::u16string>& codes,
                                     const quil::Error& error, std::vector<std::u16string>& texts) {
  const std::uint32_t levels[] = {quil::kLogInfo,          quil::kLogError, quil::kLogWarning,
                                  quil::kLogWarningMarked, quil::kLogDebug, quil::kLogProblem};
  const std::u16string plainTags[] = {u"pinit", u"pflw", u"clock", u""};
  const std::u16string path =
      u"C:\\users\\root\\AppData\\Roaming\\Quillavon\\Quillavon Streaming Services";
  texts.reserve(codes.size() + 2);
  texts.push_back(quil::logging::obfuscationKeyLine());
  texts.push_back(u"{%]pRj\n<config EulaAccepted=\"true\"\n    InstallDir=\"" + path + u"\"/>");
  const std::size_t n = codes.size();
  for (std::size_t i = 0; i < n; ++i) {
    texts.push_back(codes[i] + u"\"" + path + u"\"" + codes[(i + 1) % n] + u"42\n" +
                    codes[(i + 2) % n] + u" second line " + codes[(i + 3) % n]);
  }
  std::vector<LogRecord> records;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    LogRecord record;
    record.sequence = static_cast<std::int64_t>(i) + 5;
    record.time = 1425284130250 + static_cast<std::int64_t>(i);
    record.level = levels[i % std::size(levels)];
    record.thread = i % 5 == 4 ? u"" : u"Main-1";
    record.context = i % 5 == 4 ? u"defbr" : u"Main";
    record.tag = (i % 2 == 0 && n > 0) ? codes[i % n] : plainTags[i % std::size(plainTags)];
    if (i % 3 == 0 && n > 0) record.description = codes[(i + 4) % n];
    record.message = quil::LogValue(texts[i]);
    records.push_back(record);
  }
  LogRecord failure;
  failure.sequence = static_cast<std::int64_t>(texts.size()) + 5;
  failure.time = 1425284130250;
  failure.level = quil::kLogError;
  failure.thread = u"Main-1";
  failure.context = u"Main";
  failure.tag = n > 0 ? codes[0] : u"";
  failure.description = n > 1 ? codes[1] : u"";
  failure.message = quil::LogValue(error);
  failure.exception = &error;
  records.push_back(failure);
  return records;
}

void writeSample(const std::wstring& directory, const std::vector<LogRecord>& records) {
  quil::logging::FileLogSettings settings;
  settings.enabled = true;
  settings.directory = quil::win::fromWide(directory.c_str()) + u"\\";
  settings.noDate = true;
  settings.rotationSize = 0;
  quil::logging::LogFileWriter writer(settings, 1425284130250, 1425284130250, nullptr);
  for (const LogRecord& record : records) writer.write(record);
  writer.close();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: quil-logsample OUTDIR STRINGSFILE\n", stderr);
    return 2;
  }
  const std::wstring out = argv[1];
  const std::wstring raw = out + L"\\raw", readable = out + L"\\readable", texts = out + L"\\texts";
  for (const std::wstring& folder : {out, raw, readable, texts})
    ::CreateDirectoryW(folder.c_str(), nullptr);
  if (!::CopyFileW(argv[2], (texts + L"\\setupwinnative-1406191.strings").c_str(), FALSE)) {
    std::fputs("quil-logsample: cannot copy the strings file\n", stderr);
    return 1;
  }
  std::vector<std::u16string> codes = codesOf(argv[2]);
  if (codes.empty()) {
    std::fputs("quil-logsample: no codes in the strings file\n", stderr);
    return 1;
  }
  quil::IoError error(codes[2] + u"\"C:\\a b\\c.txt\"" + codes[3] +
                      u": [112] There is not enough space on the disk.");
  std::vector<std::u16string> messageTexts;
  std::vector<LogRecord> records = sampleRecords(codes, error, messageTexts);
  // The sink looks for the strings file in the current directory, at its first record.
  ::SetCurrentDirectoryW(raw.c_str());
  writeSample(raw, records);
  ::SetCurrentDirectoryW(texts.c_str());
  writeSample(readable, records);
  std::printf("%u records\n", static_cast<unsigned>(records.size()));
  return 0;
}
