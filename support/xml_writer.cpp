// The writer of element trees: the indented form, the compact line and the summary, all one
// walk driven by the option bits of XmlWriteOption.
#include <algorithm>
#include <string>
#include <vector>

#include "support/message_codes.h"
#include "support/unicode_category.h"
#include "support/xml_element.h"
#include "support/xml_names.h"

namespace quil {
namespace {

// Appends an element tree to a string, as XML or as a shortened summary. XmlElement's methods
// choose the option bits and hand over to Writer, whose write() puts out one node and reaches the
// nodes below through writeChildren(), with the indent raised by 2 per level. Texts, and the
// attribute values that need it, are escaped so that the reader neither changes them nor takes
// them for markup. Elements being written are remembered, which stops a tree that contains itself.
constexpr std::size_t kLineWidth = 81;  // a line reaching this width is broken
constexpr std::size_t kRunShown = 3;    // the summary writes this many of a run of equal names

bool isPrintable(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c >= 0x7F && c <= 0xA0) return false;
  // Tested before the category, since U+FFFD, for one, is a symbol and would pass below.
  if (c >= 0xFFF0 && c <= 0xFFFF) return false;
  switch (generalCategory(c)) {
    case GeneralCategory::kCn:
    case GeneralCategory::kZs:
    case GeneralCategory::kZl:
    case GeneralCategory::kZp:
    case GeneralCategory::kCc:
    case GeneralCategory::kCf:
    case GeneralCategory::kCo:
    case GeneralCategory::kCs:
      return false;
    case GeneralCategory::kMn:
      // Nonspacing marks from U+F000 on, such as the variation selector U+FE0F, become references,
      // while U+0301 is written as it is.
      return c < 0xF000;
    default:
      return true;
  }
}

void appendAscii(std::u16string& out, const std::string& text) {
  for (char c : text) out += static_cast<char16_t>(c);
}

void appendReference(std::u16string& out, char32_t c) {
  switch (c) {
    case '<':
      out += u"&lt;";
      return;
    case '>':
      out += u"&gt;";
      return;
    case '&':
      out += u"&amp;";
      return;
    case '"':
      out += u"&quot;";
      return;
    default:
      break;
  }
  static const char kHex[] = "0123456789abcdef";
  // Decimal up to 999, hexadecimal above: U+00E9 gives "&#233;" and U+20AC gives "&#x20ac;".
  if (c <= 999) {
    out += u"&#";
    appendAscii(out, std::to_string(static_cast<std::uint32_t>(c)));
  } else {
    out += u"&#x";
    char digits[8];
    int n = 0;
    // Collects the lowest digit first, so the next loop writes them backwards: 0x20AC is stored as
    // c, a, 0, 2. Eight digits hold any 32-bit value.
    for (char32_t v = c; v != 0; v >>= 4) digits[n++] = kHex[v & 0xF];
    while (n > 0) out += static_cast<char16_t>(digits[--n]);
  }
  out += u';';
}

enum class EscapeFor { kText, kAttribute };

bool isSpecial(char32_t c, EscapeFor kind) {
  if (c == '&' || c == '<') return true;
  // A raw carriage return in a text would be read back as a line feed.
  if (kind == EscapeFor::kText) return c == '>' || c == '\r';
  // Tab and carriage return become spaces when a value is read, so they travel as references.
  return c == '"' || c == '\n' || c == '\t' || c == '\r';
}

// Appends `text` with every special, control or unprintable character (with kXmlAsciiOnly: every
// character above U+007E) as a reference. With `crLf`, each line feed is written "\r\n".
void appendEscaped(std::u16string& out, std::u16string_view text, EscapeFor kind,
                   std::uint32_t options, bool crLf) {
  bool asciiOnly = (options & kXmlAsciiOnly) != 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    std::size_t units = 1;
    // A surrogate without its partner keeps its own value, which isPrintable() rejects, so it is
    // written as a reference.
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = combineSurrogates(c, text[i + 1]);
      units = 2;
    }
    bool reference;
    if (isSpecial(c, kind)) {
      reference = true;
    } else if (c < 0x20) {
      reference = c != '\t' && c != '\n' && c != '\r';
    } else if (c > 0x7E) {
      reference = asciiOnly || !isPrintable(c);
    } else {
      reference = false;
    }
    if (reference) {
      appendReference(out, c);
    } else if (c == '\n' && crLf) {
      out += u"\r\n";
    } else {
      out.append(text.substr(i, units));
    }
    // Skips the low half of a pair; the loop adds the other 1.
    i += units - 1;
  }
}

bool isSimpleToken(std::u16string_view value) {
  // The reader rejects an unquoted value with no characters, so an empty one must be quoted.
  if (value.empty()) return false;
  return std::all_of(value.begin(), value.end(), [](char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == ':' || c == '+' || c == '-' || c == '_' || c == '~';
  });
}

// Appends name=value; returns true when the value was written bare.
bool appendAttribute(std::u16string& out, const XmlAttribute& a, std::uint32_t options) {
  out += a.name.text();
  out += u'=';
  const std::u16string& v = a.value;
  if ((options & kXmlBareValues) && isSimpleToken(v)) {
    out += v;
    return true;
  }
  // Such a value can be copied unescaped if a quote character is free: a"b is written in single
  // quotes. With both kinds inside, a"b'c becomes "a&quot;b'c".
  bool plain = std::all_of(v.begin(), v.end(), [](char16_t c) {
    return c < 0x80 && c != '<' && c != '&' && c != '\n' && c != '\t' && c != '\r';
  });
  bool hasDouble = v.find(u'"') != std::u16string::npos;
  bool hasSingle = v.find(u'\'') != std::u16string::npos;
  if (plain && !hasDouble) {
    out += u'"';
    out += v;
    out += u'"';
  } else if (plain && !hasSingle) {
    out += u'\'';
    out += v;
    out += u'\'';
  } else {
    out += u'"';
    appendEscaped(out, v, EscapeFor::kAttribute, options, false);
    out += u'"';
  }
  return false;
}

class Writer {
 public:
  Writer(std::u16string& out, std::uint32_t options) : out_(out), options_(options) {}

  void write(const XmlElement& node, std::size_t indent) {
    if (node.isText()) {
      appendEscaped(out_, *node.text(), EscapeFor::kText, options_, crLf());
      return;
    }
    out_ += u'<';
    out_ += node.name();
    bool lastBare = writeAttributes(node, indent);
    if (node.children().empty() && !(options_ & kXmlNoEmptyTags)) {
      if (lastBare) out_ += u' ';
      out_ += u"/>";
      return;
    }
    if (std::find(active_.begin(), active_.end(), &node) != active_.end()) {
      logError(msg::xmlElementCycle, node.name(), msg::xmlWriterTag);
      out_ += u"/CYCLE/>";
      return;
    }
    out_ += u'>';
    active_.push_back(&node);
    bool lastText = writeChildren(node, indent + 2);
    active_.pop_back();
    if (!lastText) lineBreak(indent);
    out_ += (options_ & kXmlShortEndTags) ? u"</" : u"</" + node.name();
    out_ += u'>';
  }

 private:
  bool crLf() const { return (options_ & kXmlCrLf) != 0; }
  bool singleLine() const { return (options_ & kXmlSingleLine) != 0; }

  void lineBreak(std::size_t indent) {
    if (singleLine()) return;
    out_ += crLf() ? u"\r\n" : u"\n";
    if (!(options_ & kXmlNoIndent)) out_.append(indent, u' ');
  }

  bool writeAttributes(const XmlElement& node, std::size_t indent) {
    std::vector<const XmlAttribute*> order;
    order.reserve(node.attributes().size());
    for (const XmlAttribute& a : node.attributes()) order.push_back(&a);
    if (!(options_ & kXmlStoredOrder)) {
      // Sorts pointers, which leaves the node's own order alone.
      std::stable_sort(order.begin(), order.end(),
                       [](const XmlAttribute* a, const XmlAttribute* b) {
                         return a->name.text() < b->name.text();
                       });
    }
    bool lastBare = false;
    std::size_t width = indent;
    std::u16string text;
    for (std::size_t i = 0; i < order.size(); ++i) {
      text.clear();
      lastBare = appendAttribute(text, *order[i], options_);
      if (i > 0) ++width;
      width += text.size();
      // With indent 0, two attributes of 40 characters reach 40 + 1 + 40 = 81, so the second moves
      // to a new line and width becomes 44. The last test skips a break that gains nothing: at
      // indent 78 a first attribute of 3 reaches 81, but a new line would begin at 82.
      if (!singleLine() && width >= kLineWidth && width > indent + 4) {
        lineBreak(indent + 4);
        width = indent + 4 + text.size();
      } else {
        out_ += u' ';
      }
      out_ += text;
    }
    return lastBare;
  }

  // Returns true when the last thing written was a text node.
  bool writeChildren(const XmlElement& node, std::size_t indent) {
    const std::vector<XmlElementPtr>& children = node.children();
    bool summary = (options_ & kXmlSummary) != 0;
    bool lastText = false;
    std::size_t runLength = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const XmlElement& child = *children[i];
      runLength = (i > 0 && children[i - 1]->nameId() == child.nameId()) ? runLength + 1 : 1;
      if (summary && runLength > kRunShown) {
        // The count is known only at the end of the run, so the skipped nodes are reported there:
        // of five equal names three are written, then "...2 more nodes".
        bool runEnds = i + 1 == children.size() || children[i + 1]->nameId() != child.nameId();
        if (runEnds) {
          lineBreak(indent);
          out_ += u"...";
          appendAscii(out_, std::to_string(runLength - kRunShown));
          out_ += u" more nodes with name '" + child.name() + u"'...";
          lastText = false;
        }
        continue;
      }
      if (!child.isText() && !lastText) lineBreak(indent);
      write(child, indent);
      lastText = child.isText();
    }
    return lastText;
  }

  std::u16string& out_;
  std::uint32_t options_;
  std::vector<const XmlElement*> active_;  // the elements being written, outermost first
};

void trim(std::u16string& text) {
  auto blank = [](char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t end = text.size();
  while (end > 0 && blank(text[end - 1])) --end;
  std::size_t start = 0;
  while (start < end && blank(text[start])) ++start;
  text = text.substr(start, end - start);
}

}  // namespace

void XmlElement::write(std::u16string& out, std::uint32_t options, std::int32_t indent) const {
  // A negative indent would turn into a huge unsigned number, so it is raised to 0.
  Writer(out, options).write(*this, static_cast<std::size_t>(std::max(indent, 0)));
}

void XmlElement::appendTo(std::u16string& out) const { write(out, 0); }

std::u16string XmlElement::toString() const {
  std::u16string out;
  write(out, 0);
  // Matters for a text node, which loses its outer whitespace; an element starts with "<" and ends
  // with ">" anyway.
  trim(out);
  return out;
}

std::u16string XmlElement::toCompactString() const {
  std::u16string out;
  // Not trimmed, so a text node keeps its outer whitespace here.
  write(out, kXmlCompact);
  return out;
}

std::u16string XmlElement::toSummaryString() const {
  std::u16string out;
  write(out, kXmlSummary);
  trim(out);
  return out;
}

}  // namespace quil
