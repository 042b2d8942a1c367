// The element tree that holds the program's structured settings: elements with ordered
// attributes and children, text nodes and processing-instruction nodes, and the writer that
// turns a tree back into text (indented for logs, or one compact line).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/log_target.h"

namespace quil {

// An interned name: equal names are one shared object and compare by identity. Interned names
// live as long as the process.
class XmlName {
 public:
  explicit XmlName(std::u16string_view text);
  const std::u16string& text() const { return *text_; }
  friend bool operator==(XmlName a, XmlName b) { return a.text_ == b.text_; }
  friend bool operator==(XmlName a, std::u16string_view b) { return *a.text_ == b; }

 private:
  const std::u16string* text_;
};

// Where a node started: the source name (a file name, or "Unspecified XML stream") and the
// line, counted from 1.
struct XmlPosition {
  std::shared_ptr<const std::u16string> source;
  std::int32_t line = 1;

  // source + ":" + line
  std::u16string text() const;
};

inline constexpr std::u16string_view kXmlTextName = u"<pcdata>";
inline constexpr std::u16string_view kXmlUnspecifiedSource = u"Unspecified XML stream";

// Option bits of the writer.
enum XmlWriteOption : std::uint32_t {
  kXmlShortEndTags = 1,   // end tags are written "</>"
  kXmlSingleLine = 2,     // no line breaks and no indentation at all
  kXmlAsciiOnly = 4,      // every character outside ASCII as a character reference
  kXmlCrLf = 8,           // line breaks are "\r\n"
  kXmlSummary = 16,       // runs of more than three equal children shortened to three
  kXmlNoEmptyTags = 32,   // a childless element gets a start and an end tag, never "/>"
  kXmlBareValues = 64,    // simple token values without quotes
  kXmlStoredOrder = 128,  // attributes in stored order instead of sorted by name
  kXmlNoIndent = 256,     // line breaks without indentation spaces
};
inline constexpr std::uint32_t kXmlCompact =
    kXmlShortEndTags | kXmlSingleLine | kXmlBareValues | kXmlStoredOrder;  // 195

class XmlElement;
using XmlElementPtr = std::shared_ptr<XmlElement>;

struct XmlAttribute {
  XmlName name;
  std::u16string value;
};

class XmlElement : public Loggable, public std::enable_shared_from_this<XmlElement> {
 public:
  // An element; a name starting with "<" other than the text-node name is reserved and logged
  // as a failed check (the element is made all the same).
  explicit XmlElement(std::u16string_view name);
  ~XmlElement() override;

  static XmlElementPtr make(std::u16string_view name);
  // A text node ("<pcdata>") holding `text`.
  static XmlElementPtr makeText(std::u16string text);

  XmlName nameId() const { return name_; }
  const std::u16string& name() const { return name_.text(); }
  bool isText() const;
  // A processing-instruction node: named "?" + target, its content in the attribute "data".
  bool isProcessingInstruction() const;

  // The text of a text node; none for elements.
  std::optional<std::u16string_view> text() const;

  // The attribute's value, or none when absent.
  std::optional<std::u16string_view> getAttribute(std::u16string_view name) const;
  // The attribute's value, or `fallback` when absent.
  std::u16string getAttribute(std::u16string_view name, std::u16string_view fallback) const;
  bool hasAttribute(std::u16string_view name) const;
  // Adds the attribute at the end, or replaces an existing value in place.
  void setAttribute(std::u16string_view name, std::u16string_view value);
  // Removes the attribute; returns false when it was absent.
  bool removeAttribute(std::u16string_view name);
  const std::vector<XmlAttribute>& attributes() const { return attributes_; }
  // Adds an attribute at the end without looking for an existing one: for builders that know
  // the name is new (the reader checks for repeated names itself).
  void appendAttribute(XmlName name, std::u16string value) {
    attributes_.push_back(XmlAttribute{name, std::move(value)});
  }

  // Appends `child`; a null child is a failed checkNotNull (AssertionError).
  void addChild(XmlElementPtr child);
  const std::vector<XmlElementPtr>& children() const { return children_; }
  void clearChildren() { children_.clear(); }
  // All children named `name`, in order.
  std::vector<XmlElementPtr> children(std::u16string_view name) const;
  // The first child named `name`, or null.
  XmlElementPtr firstChild(std::u16string_view name) const;

  const std::optional<XmlPosition>& position() const { return position_; }
  void setPosition(std::optional<XmlPosition> position) { position_ = std::move(position); }

  // A copy of the name, attributes and position; with `deep`, copies of all descendants too.
  XmlElementPtr clone(bool deep) const;

  // True for a non-empty name that starts with a letter, "_" or ":" and continues with
  // letters, marks, decimal digits, letter numbers, "-", "_", ":" or ".".
  static bool isValidName(std::u16string_view text);

  // The indented form, trimmed at both ends.
  std::u16string toString() const;
  // The indented form appended untrimmed (how the logger writes an element).
  void appendTo(std::u16string& out) const override;
  // One line: short end tags, bare simple values, attributes in stored order.
  std::u16string toCompactString() const;
  // The indented form with long runs of equal children shortened, trimmed.
  std::u16string toSummaryString() const;
  // Writes the node with the given option bits at an indentation of `indent` columns.
  void write(std::u16string& out, std::uint32_t options, std::int32_t indent = 0) const;

 private:
  std::ptrdiff_t attributeIndex(std::u16string_view name) const;

  XmlName name_;
  std::u16string text_;
  std::vector<XmlAttribute> attributes_;
  std::vector<XmlElementPtr> children_;
  std::optional<XmlPosition> position_;
};

}  // namespace quil
