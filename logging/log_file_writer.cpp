#include "logging/log_file_writer.h"

#include <limits>

#include "logging/log_clock.h"
#include "logging/log_file_names.h"
#include "logging/log_pruning.h"
#include "logging/log_record.h"
#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "win/file_path.h"

namespace quil::logging {
namespace {

constexpr std::u16string_view kFileSinkTag = msg::logFileTag;
constexpr std::int64_t kReopenIntervalMs = 1000;
constexpr std::int64_t kFlushIntervalMs = 10;

class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = previous_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace

LogFileWriter::LogFileWriter(FileLogSettings settings, std::int64_t logStartTime,
                             std::int64_t processStartTime, std::function<void()> writeHeader,
                             LogFileFlusher::Flush flush)
    : settings_(std::move(settings)),
      logStartTime_(logStartTime),
      processStartTime_(processStartTime),
      writeHeader_(std::move(writeHeader)),
      flusher_(flush),
      lastOpenAttempt_(std::numeric_limits<std::int64_t>::min()) {
  std::lock_guard<LogLock> guard(lock_);
  openFile(true);
}

LogFileWriter::~LogFileWriter() {
  try {
    close();
  } catch (...) {
  }
}

void LogFileWriter::openFile(bool first) {
  closeCurrentFile();
  std::int64_t now = logClock();
  // Only failed openings hold the next one back: a rotation soon after an opening must not lose
  // records, and a clock set back is no reason to stay without a file until it catches up.
  if (lastOpenFailed_ && now >= lastOpenAttempt_ && now < lastOpenAttempt_ + kReopenIntervalMs) {
    return;
  }
  lastOpenAttempt_ = now;
  lastOpenFailed_ = true;

  BusyScope busy(busy_);
  std::u16string prefix(kLogFilePrefix);
  std::u16string middle = u"_" + std::u16string(kLogProgramName);
  pruneLogFiles(settings_, settings_.directory, prefix, middle, kLogFileSuffix);
  std::u16string name = logFileName(settings_, processStartTime_, logStartTime_, rotationCounter_);
  std::u16string path = settings_.directory + name;
  try {
    output_ = std::make_unique<LogFileOutput>(path, first, &flusher_);
    lastOpenFailed_ = false;
    return;
  } catch (const IoError&) {
    if (!first) return;
  }
  win::FilePath(settings_.directory).makeDirectories();
  try {
    output_ = std::make_unique<LogFileOutput>(path, true, &flusher_);
    lastOpenFailed_ = false;
  } catch (const IoError&) {
    log(msg::logFileNotOpened + settings_.directory + name + msg::logFileNotOpenedGoesOn, kLogInfo,
        kFileSinkTag);
  }
}

void LogFileWriter::closeCurrentFile() {
  if (!output_) return;
  std::int64_t written = charsWritten_;
  if (charsWritten_ > 0) {
    ++rotationCounter_;
    charsWritten_ = 0;
  }
  std::unique_ptr<LogFileOutput> output = std::move(output_);
  try {
    output->close();
  } catch (const IoError& error) {
    reportWriteFailure(error, written);
  }
}

void LogFileWriter::reportWriteFailure(const Error& error, std::int64_t written) {
  if (output_) output_->abandon();
  {
    BusyScope busy(busy_);
    log(error, msg::logFileNotWritten + decimalText(written), kLogWarningMarked, kFileSinkTag);
  }
  output_.reset();
  if (charsWritten_ > 0) {
    ++rotationCounter_;
    charsWritten_ = 0;
  }
}

void LogFileWriter::write(const LogRecord& record) {
  writeText(record.level,
            [&](std::u16string& buffer) { formatter_.format(filter_.get(), buffer, record); });
}

void LogFileWriter::writeText(std::uint32_t level, const Render& render) {
  if (static_cast<std::int32_t>(severityOf(level)) > settings_.maxLogLevel) return;
  std::lock_guard<LogLock> guard(lock_);
  if (!open_ || busy_) return;
  // A flush of the file that failed on the flusher's thread: the file goes as after a failed
  // write, and this record opens the next one.
  if (output_) {
    try {
      output_->checkFlushes();
    } catch (const IoError& error) {
      reportWriteFailure(error, charsWritten_);
    }
  }
  bool opened = false;
  if (!output_) {
    openFile(false);
    if (!output_) return;
    opened = true;
  }
  bool afterRotation = opened && rotationCounter_ != 0;
  // The first record loads the message texts, which may log its failure; that record comes first.
  filter_.get();
  RenderBuffer::Scope scope(text_);
  std::u16string& text = scope.text();
  render(text);
  // A record logged meanwhile (a failed load of the message texts) may have lost the file.
  if (text.empty() || !output_) return;
  text += u"\r\n";
  bytes_ = encodeUtf8String(text);
  try {
    output_->write(bytes_);
    std::int64_t now = logClock();
    if (now - lastFlush_ >= kFlushIntervalMs || now < lastFlush_) {
      output_->flush();
      lastFlush_ = now;
    }
  } catch (const IoError& error) {
    reportWriteFailure(error, charsWritten_);
    return;
  }
  charsWritten_ += static_cast<std::int64_t>(text.size());
  // A header record that itself opens the next file does not start another header.
  if (afterRotation && writeHeader_ && !inHeader_) {
    BusyScope header(inHeader_);
    writeHeader_();
  }
  if (settings_.rotationSize > 0 && charsWritten_ > settings_.rotationSize) closeCurrentFile();
}

void LogFileWriter::close() {
  std::lock_guard<LogLock> guard(lock_);
  open_ = false;
  closeCurrentFile();
}

std::u16string LogFileWriter::currentPath() const {
  std::lock_guard<LogLock> guard(lock_);
  return output_ ? output_->path() : std::u16string();
}

std::int32_t LogFileWriter::rotationCounter() const {
  std::lock_guard<LogLock> guard(lock_);
  return rotationCounter_;
}

}  // namespace quil::logging
