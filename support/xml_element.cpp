#include "support/xml_element.h"

#include <mutex>
#include <unordered_map>

#include "support/message_codes.h"
#include "support/xml_names.h"

namespace quil {
namespace {

// The intern table; deliberately never destroyed, so that names stay valid during exit.
struct NameTable {
  std::mutex lock;
  // Each key views the string owned by its own entry, whose heap address stays the same when the
  // table rehashes. Entries must not be erased, as XmlName keeps bare pointers to the strings.
  std::unordered_map<std::u16string_view, std::unique_ptr<const std::u16string>> names;
};

NameTable& nameTable() {
  static auto* table = new NameTable;
  return *table;
}

}  // namespace

XmlName::XmlName(std::u16string_view text) {
  NameTable& table = nameTable();
  std::lock_guard<std::mutex> hold(table.lock);
  auto found = table.names.find(text);
  if (found != table.names.end()) {
    text_ = found->second.get();
    return;
  }
  auto owned = std::make_unique<const std::u16string>(text);
  text_ = owned.get();
  // The key has to view the owned string, not text, whose storage may be gone after the call.
  // std::move is just a cast here; the pointer is moved inside emplace, after the key is built.
  table.names.emplace(std::u16string_view(*owned), std::move(owned));
}

std::u16string XmlPosition::text() const {
  std::u16string out = source ? *source : std::u16string(kXmlUnspecifiedSource);
  out += u':';
  for (char c : std::to_string(line)) out += static_cast<char16_t>(c);
  return out;
}

XmlElement::XmlElement(std::u16string_view name) : name_(name) {
  if (!name.empty() && name[0] == u'<' && name != kXmlTextName) {
    check(false, msg::xmlElementName + std::u16string(name) + msg::xmlElementNameReserved + u"\n");
  }
}

XmlElement::~XmlElement() = default;

XmlElementPtr XmlElement::make(std::u16string_view name) {
  return std::make_shared<XmlElement>(name);
}

XmlElementPtr XmlElement::makeText(std::u16string text) {
  auto node = std::make_shared<XmlElement>(kXmlTextName);
  node->text_ = std::move(text);
  return node;
}

bool XmlElement::isText() const { return name_ == kXmlTextName; }

bool XmlElement::isProcessingInstruction() const { return !name().empty() && name()[0] == u'?'; }

std::optional<std::u16string_view> XmlElement::text() const {
  if (!isText()) return std::nullopt;
  return std::u16string_view(text_);
}

// Compares by text, so looking for an unknown name adds nothing to the intern table. If
// appendAttribute has stored a name twice, the first one is found.
std::ptrdiff_t XmlElement::attributeIndex(std::u16string_view name) const {
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    if (attributes_[i].name == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The view points into the stored value, so it must not be used after the attribute is changed or
// the attribute list is modified.
std::optional<std::u16string_view> XmlElement::getAttribute(std::u16string_view name) const {
  std::ptrdiff_t i = attributeIndex(name);
  if (i < 0) return std::nullopt;
  return std::u16string_view(attributes_[static_cast<std::size_t>(i)].value);
}

std::u16string XmlElement::getAttribute(std::u16string_view name,
                                        std::u16string_view fallback) const {
  return std::u16string(getAttribute(name).value_or(fallback));
}

bool XmlElement::hasAttribute(std::u16string_view name) const { return attributeIndex(name) >= 0; }

void XmlElement::setAttribute(std::u16string_view name, std::u16string_view value) {
  std::ptrdiff_t i = attributeIndex(name);
  if (i >= 0) {
    attributes_[static_cast<std::size_t>(i)].value.assign(value);
  } else {
    attributes_.push_back(XmlAttribute{XmlName(name), std::u16string(value)});
  }
}

bool XmlElement::removeAttribute(std::u16string_view name) {
  std::ptrdiff_t i = attributeIndex(name);
  if (i < 0) return false;
  attributes_.erase(attributes_.begin() + i);
  return true;
}

void XmlElement::addChild(XmlElementPtr child) {
  checkNotNull(child, msg::xmlChildMissing);
  children_.push_back(std::move(child));
}

std::vector<XmlElementPtr> XmlElement::children(std::u16string_view name) const {
  std::vector<XmlElementPtr> found;
  for (const XmlElementPtr& child : children_) {
    if (child->name_ == name) found.push_back(child);
  }
  return found;
}

XmlElementPtr XmlElement::firstChild(std::u16string_view name) const {
  for (const XmlElementPtr& child : children_) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

namespace {

struct CloneFrame {
  const XmlElement* original;
  XmlElement* copy;
  const CloneFrame* parent;
};

XmlElementPtr cloneNode(const XmlElement& node, bool deep, const CloneFrame* ancestors);

void cloneChildren(const XmlElement& from, const XmlElementPtr& to, const CloneFrame* ancestors) {
  // The frame lives while the children of this node are copied, so the parent pointers lead
  // through exactly the ancestors. If a holds b and b holds a, the copy of b gets the copy of a as
  // its child, where plain recursion would never end.
  CloneFrame frame{&from, to.get(), ancestors};
  for (const XmlElementPtr& child : from.children()) {
    // A child that is also an ancestor (a cycle) refers to that ancestor's copy.
    XmlElement* cycle = nullptr;
    for (const CloneFrame* f = &frame; f; f = f->parent) {
      if (f->original == child.get()) cycle = f->copy;
    }
    if (cycle) {
      // shared_from_this works because each copy comes from make or makeText and is already owned
      // by a shared_ptr.
      to->addChild(cycle->shared_from_this());
    } else {
      // A node reached by two paths without being its own ancestor is copied once for each path.
      to->addChild(cloneNode(*child, true, &frame));
    }
  }
}

XmlElementPtr cloneNode(const XmlElement& node, bool deep, const CloneFrame* ancestors) {
  XmlElementPtr copy = node.isText() ? XmlElement::makeText(std::u16string(*node.text()))
                                     : XmlElement::make(node.name());
  for (const XmlAttribute& a : node.attributes()) copy->setAttribute(a.name.text(), a.value);
  copy->setPosition(node.position());
  if (deep) cloneChildren(node, copy, ancestors);
  return copy;
}

}  // namespace

XmlElementPtr XmlElement::clone(bool deep) const { return cloneNode(*this, deep, nullptr); }

bool XmlElement::isValidName(std::u16string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Taken before a pair is read, since ++i below moves i to 1 when the name begins with a
    // surrogate pair, and the start rule would then be missed.
    bool first = i == 0;
    char32_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      c = combineSurrogates(c, text[++i]);
    }
    if (first ? !isXmlNameStart(c) : !isXmlNameChar(c)) return false;
  }
  return true;
}

}  // namespace quil
