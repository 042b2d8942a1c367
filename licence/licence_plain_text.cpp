#include "licence/licence_plain_text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "support/decimal_text.h"
#include "support/errors.h"

namespace quil::licence {
namespace {

// Windows-1252 from 0x80 to 0x9F (0 where the code page has no character); above, Latin-1.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Destinations whose text is not shown.
constexpr std::u16string_view kHiddenGroups[] = {u"fonttbl",
                                                 u"colortbl",
                                                 u"stylesheet",
                                                 u"info",
                                                 u"pict",
                                                 u"object",
                                                 u"fldinst",
                                                 u"header",
                                                 u"headerl",
                                                 u"headerr",
                                                 u"headerf",
                                                 u"footer",
                                                 u"footerl",
                                                 u"footerr",
                                                 u"footerf",
                                                 u"footnote",
                                                 u"listtable",
                                                 u"listoverridetable",
                                                 u"rsidtbl",
                                                 u"generator",
                                                 u"xmlnstbl",
                                                 u"themedata",
                                                 u"colorschememapping",
                                                 u"latentstyles",
                                                 u"datastore",
                                                 u"filetbl",
                                                 u"revtbl",
                                                 u"pgdsctbl",
                                                 u"bkmkstart",
                                                 u"bkmkend"};

struct Symbol {
  std::u16string_view word;
  char16_t character;
};
constexpr Symbol kSymbols[] = {{u"par", u'\n'},     {u"line", u'\n'},       {u"sect", u'\n'},
                               {u"page", u'\n'},    {u"tab", u'\t'},        {u"emdash", 0x2014},
                               {u"endash", 0x2013}, {u"bullet", 0x2022},    {u"lquote", 0x2018},
                               {u"rquote", 0x2019}, {u"ldblquote", 0x201C}, {u"rdblquote", 0x201D},
                               {u"emspace", u' '},  {u"enspace", u' '},     {u"qmspace", u' '}};

bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexDigit(char16_t c) {
  if (isDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

class Reader {
 public:
  explicit Reader(std::u16string_view rtf) : rtf_(rtf) {}

  std::u16string read() {
    while (at_ < rtf_.size()) {
      char16_t c = rtf_[at_++];
      switch (c) {
        case u'{':
          groups_.push_back(group_);
          fallback_ = 0;
          break;
        case u'}':
          if (!groups_.empty()) {
            group_ = groups_.back();
            groups_.pop_back();
          }
          fallback_ = 0;
          break;
        case u'\\':
          control();
          break;
        case u'\r':
        case u'\n':
          break;
        default:
          character(c);
      }
    }
    return tidied();
  }

 private:
  struct Group {
    bool hidden = false;
    long standIns = 1;  // "\uc": the characters that follow a "\uN" in its place
  };

  void character(char16_t c) {
    if (fallback_ > 0) {
      --fallback_;
      return;
    }
    if (!group_.hidden) text_ += c;
  }

  void control() {
    if (at_ >= rtf_.size()) return;
    char16_t c = rtf_[at_++];
    if (!isLetter(c)) {
      symbol(c);
      return;
    }
    std::size_t start = at_ - 1;
    while (at_ < rtf_.size() && isLetter(rtf_[at_]) && at_ - start < 32) ++at_;
    std::u16string_view word = rtf_.substr(start, at_ - start);
    bool negative = at_ < rtf_.size() && rtf_[at_] == u'-';
    if (negative) ++at_;
    bool hasParameter = false;
    long parameter = 0;
    while (at_ < rtf_.size() && isDigit(rtf_[at_])) {
      if (parameter < 1000000000) parameter = parameter * 10 + (rtf_[at_] - u'0');
      hasParameter = true;
      ++at_;
    }
    if (negative) parameter = -parameter;
    if (at_ < rtf_.size() && rtf_[at_] == u' ') ++at_;
    controlWord(word, hasParameter, parameter);
  }

  void controlWord(std::u16string_view word, bool hasParameter, long parameter) {
    if (word == u"u" && hasParameter) {
      character(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
      fallback_ = group_.standIns;
      return;
    }
    fallback_ = 0;
    if (word == u"uc" && hasParameter) {
      group_.standIns = parameter < 0 ? 0 : parameter;
    } else if (word == u"ansicpg" && hasParameter) {
      codePage_ = parameter;
    } else if (word == u"bin" && hasParameter) {
      at_ += std::min<std::size_t>(parameter < 0 ? 0 : static_cast<std::size_t>(parameter),
                                   rtf_.size() - at_);
    } else {
      for (std::u16string_view hidden : kHiddenGroups) {
        if (word == hidden) group_.hidden = true;
      }
      for (const Symbol& symbol : kSymbols) {
        if (word == symbol.word && !group_.hidden) text_ += symbol.character;
      }
    }
  }

  void symbol(char16_t c) {
    switch (c) {
      case u'\'': {
        int high = at_ < rtf_.size() ? hexDigit(rtf_[at_]) : -1;
        int low = at_ + 1 < rtf_.size() ? hexDigit(rtf_[at_ + 1]) : -1;
        if (high < 0 || low < 0) return;
        at_ += 2;
        character(fromCodePage(static_cast<unsigned>(high * 16 + low)));
        return;
      }
      case u'*':
        group_.hidden = true;
        return;
      case u'~':
        character(0x00A0);
        return;
      case u'_':
        character(u'-');
        return;
      case u'-':  // an optional hyphen
        return;
      case u'\r':
      case u'\n':
        fallback_ = 0;
        if (!group_.hidden) text_ += u'\n';
        return;
      default:  // "\{", "\}", "\\" and any other character stand for themselves
        character(c);
    }
  }

  char16_t fromCodePage(unsigned byte) const {
    if (byte < 0x80) return static_cast<char16_t>(byte);
    if (codePage_ != 1252) {
      throw FormatError(u"the licence's text uses code page " + decimalText(codePage_) +
                        u", which is not known here");
    }
    if (byte >= 0xA0) return static_cast<char16_t>(byte);
    char16_t character = kWindows1252[byte - 0x80];
    return character != 0 ? character : u'\uFFFD';
  }

  // Lines without trailing blanks; no empty lines before the first text or after the last.
  std::u16string tidied() const {
    std::u16string out;
    std::size_t start = 0;
    while (start <= text_.size()) {
      std::size_t end = text_.find(u'\n', start);
      if (end == std::u16string::npos) end = text_.size();
      std::u16string_view line(text_.data() + start, end - start);
      while (!line.empty() && (line.back() == u' ' || line.back() == u'\t')) line.remove_suffix(1);
      out.append(line);
      out += u'\n';
      start = end + 1;
    }
    std::size_t first = out.find_first_not_of(u'\n');
    if (first == std::u16string::npos) return u"";
    std::size_t last = out.find_last_not_of(u'\n');
    return out.substr(first, last - first + 1);
  }

  std::u16string_view rtf_;
  std::size_t at_ = 0;
  Group group_;
  std::vector<Group> groups_;
  long fallback_ = 0;
  long codePage_ = 1252;
  std::u16string text_;
};

}  // namespace

std::u16string licencePlainText(std::u16string_view rtf) { return Reader(rtf).read(); }

}  // namespace quil::licence
