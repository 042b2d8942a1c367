/*
 * Renders a log record as prefixed lines for the file or the console. Both `format` methods first
 * build the record's text, then filter it, then split it into lines; in that order, line breaks
 * brought in by replacement texts get a prefix too. Errors are printed through `exceptionText`,
 * other messages through `appendMessageText`, which catches what a value throws while writing
 * itself and puts a banner in its place.
 */
#include "logging/record_formatters.h"

#include <new>

#include "logging/exception_text.h"
#include "support/date_format.h"
#include "support/decimal_text.h"
#include "support/text_codecs.h"

namespace quil::logging {
namespace {

// Control characters count as white as well, but U+00A0 and other wide spaces do not.
bool isWhite(char16_t c) { return c <= u' '; }

// The result points into `text` and must not outlive it; an all-white text gives an empty view.
std::u16string_view trimmed(std::u16string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isWhite(text[begin])) ++begin;
  while (end > begin && isWhite(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// What was thrown while a value wrote itself, when it is not one of the system's kinds.
class ForeignLoggingError : public Error {
 public:
  explicit ForeignLoggingError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1000; }
};

// Call this only from inside a catch handler: the bare `throw` raises the current exception again
// to sort it by type, and with none active it would end the process.
void appendThrowableBanner(std::u16string& out) {
  out += u"\n\n******\nWe got a throwable while logging an object:\n";
  try {
    throw;
  } catch (const OutOfMemoryError&) {
    out += u"OOM";
  } catch (const std::bad_alloc&) {
    out += u"OOM";
  } catch (const Error& error) {
    out += exceptionText(error);
  } catch (const std::exception& error) {
    // `exceptionText` is given an `Error`, so a foreign exception's message is wrapped in one
    // first.
    out += exceptionText(ForeignLoggingError(decodeUtf8(std::string_view(error.what()))));
  } catch (...) {
    out += exceptionText(ForeignLoggingError(u"Unknown failure"));
  }
  out += u"******\n\n";
}

void applyFilter(const MessageTextMap* filter, std::u16string& text) {
  if (filter != nullptr) text = filter->apply(text);
}

}  // namespace

void appendMessageText(std::u16string& out, const LogValue& message, bool trim) {
  try {
    switch (message.kind()) {
      case LogValue::Kind::kNone:
        out += u"(null)";
        break;
      case LogValue::Kind::kText:
        out += trim ? trimmed(message.text()) : message.text();
        break;
      case LogValue::Kind::kError: {
        // The layouts print errors as exception texts; elsewhere an error reads as its message.
        const std::u16string& text = message.error()->message();
        out += trim ? trimmed(text) : std::u16string_view(text);
        break;
      }
      case LogValue::Kind::kLoggable: {
        // Written to a string of its own, so trimming cannot touch what `out` already holds and a
        // value that throws halfway leaves no partial text before the banner.
        std::u16string written;
        message.loggable()->appendTo(written);
        out += trim ? trimmed(written) : std::u16string_view(written);
        break;
      }
    }
  } catch (...) {
    appendThrowableBanner(out);
  }
}

void FileRecordFormatter::format(const MessageTextMap* filter, std::u16string& out,
                                 const LogRecord& record) const {
  // Built apart from `out`, so the filter and the line-break handling touch this record alone.
  std::u16string text = u"#:";
  text += decimalText(record.sequence);
  text += u" | ";
  appendDate(text, record.time, kTimePattern);
  text += u" | Level: ";
  text += levelName(record.level);
  text += u" | Thread: ";
  text += record.thread;
  text += u" | Desc: ";
  text += record.description;
  text += u"\r\n";
  if (record.exception != nullptr) {
    text += exceptionText(*record.exception);
  } else {
    // Untrimmed: the file keeps the message's own leading and trailing white space.
    appendMessageText(text, record.message, false);
    text += u"\r\n";
  }
  applyFilter(filter, text);

  const std::u16string prefix = linePrefix(filter, record.tag, record.context);
  // Allows for about four prefixes; a record with more lines just makes the string grow.
  out.reserve(out.size() + text.size() + prefix.size() * 4);
  out += prefix;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\n') {
      // Adds "\r" only where the text lacks it, so "a\nb\r\nc" comes out with two "\r\n" breaks
      // and no doubled "\r".
      if (i == 0 || text[i - 1] != u'\r') out += u'\r';
      out += u'\n';
      out += prefix;
    } else {
      out += c;
    }
  }
}

void ConsoleRecordFormatter::format(const MessageTextMap* filter, std::u16string& out,
                                    const LogRecord& record) const {
  std::u16string text;
  // An error gets its "Desc: " line even when the description is empty; other messages drop a
  // blank one.
  if (record.exception != nullptr) {
    text += u"Desc: ";
    text += record.description;
    text += u"\n";
    text += exceptionText(*record.exception);
  } else {
    // Trimming serves the blank test only; the description is printed as given.
    if (!trimmed(record.description).empty()) {
      text += record.description;
      text += u":\n";
    }
    // Trimming stops a message such as "done\n" from leaving a last line with nothing but the
    // prefix.
    appendMessageText(text, record.message, true);
  }
  applyFilter(filter, text);

  const std::u16string prefix = linePrefix(filter, record.tag, record.context);
  out += prefix;
  for (char16_t c : text) {
    out += c;
    if (c == u'\n') out += prefix;
  }
}

}  // namespace quil::logging
