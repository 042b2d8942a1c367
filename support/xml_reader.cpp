// The reader: a character input with normalised line breaks and stacked entity texts, and a
// parser that keeps the open elements on an explicit stack (no recursion per nesting level).
#include "support/xml_reader.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/text_codecs.h"
#include "support/xml_names.h"

namespace quil {
namespace {

// Turns a byte buffer or a text into a tree of elements, or throws a FormatError carrying a source
// name and line. Input hands out characters and Parser pulls them: content() looks at the next one
// and sends "<" to markup() and "&" to contentReference(), which adds a character or has Input
// read an entity's text next. Text collects in the innermost open element and becomes a node when
// a child, an end tag or the end of the input follows. Entities must be declared before the
// reference that needs them is read. A Parser serves one parseDocument() call, as its stack of
// open elements is not reset.
constexpr std::int32_t kEof = -1;

std::u16string decimal(std::int64_t value) {
  std::u16string out;
  for (char c : std::to_string(value)) out += static_cast<char16_t>(c);
  return out;
}

// A carriage return is not listed because Input has already turned literal ones into line feeds.
// The parameter is wide enough to take kEof, which is not blank.
bool isBlank(std::int32_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// A declared or predefined entity: one character, appended as it is, or a text that is read in
// place of the reference.
struct Entity {
  std::u16string value;
  // Mutable because frames point to a const Entity, yet pushEntity() sets the flag and fetch()
  // clears it once the text is used up.
  mutable bool beingRead = false;  // its text is on the input stack
  // Counts UTF-16 units, so an entity holding one surrogate pair has size 2 and is read through
  // the stack, as is an empty one.
  bool isCharacter() const { return value.size() == 1; }
};

const std::unordered_map<std::u16string_view, char16_t>& predefinedEntities() {
  // The keys are views of string literals, which live as long as the program.
  static const std::unordered_map<std::u16string_view, char16_t> table{
      {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"quot", u'"'}};
  return table;
}

// Characters one at a time from a text or a decoder, "\r\n" and "\r" turned into "\n", with the
// texts of entity references stacked on top. Every character remembers the frame it came from
// (0: the document itself), so that a quote inside an entity's text cannot end a value that
// started outside it.
class Input {
 public:
  // Keeps only a view, so the caller's text must outlive this object. decoder_ stays null, which
  // makes raw() read from text_.
  Input(std::u16string_view text, std::shared_ptr<const std::u16string> source)
      : text_(text), source_(std::move(source)) {}
  Input(std::unique_ptr<TextDecoder> decoder, std::shared_ptr<const std::u16string> source)
      : decoder_(std::move(decoder)), source_(std::move(source)) {}

  std::int32_t get() {
    Unit u;
    if (!pushedBack_.empty()) {
      u = pushedBack_.back();
      pushedBack_.pop_back();
    } else {
      u = fetch();
    }
    // Line feeds from an entity's text are not counted, so an error inside it is reported at the
    // line of the reference.
    if (u.c == '\n' && u.frame == 0) ++line_;
    lastFrame_ = u.frame;
    return u.c;
  }

  // Puts back the character just read (several in reverse order of reading).
  void unget(std::int32_t c, std::uint32_t frame) {
    // Undoes the count made by get(), so that taking the character again leaves the line right.
    if (c == '\n' && frame == 0) --line_;
    pushedBack_.push_back(Unit{c, frame});
  }

  std::int32_t peek() {
    if (pushedBack_.empty()) pushedBack_.push_back(fetch());  // counted as a line when taken
    peekFrame_ = pushedBack_.back().frame;
    return pushedBack_.back().c;
  }

  // The frame of the character returned by the last get(), or by the last peek() (peekFrame).
  std::uint32_t lastFrame() const { return lastFrame_; }
  std::uint32_t peekFrame() const { return peekFrame_; }

  // The next code point without consuming it; `units` is 2 for a surrogate pair.
  std::int32_t peekCodePoint(int& units) {
    // Looking ahead goes through get(), so lastFrame_ is saved here and restored below; callers
    // still see the frame of the character they really consumed.
    std::uint32_t before = lastFrame_;
    std::int32_t c = get();
    std::uint32_t frame = lastFrame_;
    units = 1;
    std::int32_t result = c;
    if (c >= 0 && isHighSurrogate(static_cast<char32_t>(c))) {
      std::int32_t low = get();
      std::uint32_t lowFrame = lastFrame_;
      // Both halves must come from the same frame, so a high surrogate at the end of an entity's
      // text is not joined with a low one after the reference. The units D83D and DE00 give
      // 0x1F600.
      if (low >= 0 && isLowSurrogate(static_cast<char32_t>(low)) && lowFrame == frame) {
        result = static_cast<std::int32_t>(
            combineSurrogates(static_cast<char32_t>(c), static_cast<char32_t>(low)));
        units = 2;
      }
      // The later character goes back first, since pushedBack_ is a stack. It may be kEof.
      unget(low, lowFrame);
    }
    unget(c, frame);
    lastFrame_ = before;
    peekFrame_ = frame;
    return result;
  }

  // Reads the entity's text in place of its reference. The caller has just consumed the ";", so
  // every frame still stacked (even one read to its end) holds the reference: an ancestor.
  void pushEntity(const std::u16string& name, const Entity& entity) {
    // A frame stays stacked until the fetch after its last character, so a reference at the very
    // end of the text is caught too: with a declared as "x&a;", the inner reference finds
    // beingRead still set.
    if (entity.beingRead) fail(u"Recursive entity reference &" + name + u";");
    // The sum runs over the whole document and is never lowered: a text of 1000 characters
    // referenced 50 times adds 50000.
    expanded_ += static_cast<std::int64_t>(entity.value.size());
    if (expanded_ > kXmlMaxEntityExpansion) {
      fail(u"Entity references expand to more than " + decimal(kXmlMaxEntityExpansion) +
           u" characters");
    }
    entity.beingRead = true;
    // Ids only grow, so a nested text has a higher id than the text holding its reference;
    // attributeValue() relies on that order. A character peeked before this call would come out
    // ahead of the entity's text, so pushedBack_ must be empty here.
    frames_.push_back(Frame{&entity, 0, ++frameCount_});
  }

  // The decoder may be replaced only while nothing of the document is held back.
  TextDecoder* decoder() {
    // A character held back has already been decoded with the old encoding, so a switch at that
    // point is refused with null. A text input has no decoder and gives null as well.
    return pushedBack_.empty() && held_ == kNone && frames_.empty() ? decoder_.get() : nullptr;
  }
  void replaceDecoder(std::unique_ptr<TextDecoder> decoder) { decoder_ = std::move(decoder); }

  std::int32_t line() const { return line_; }
  XmlPosition position() const { return XmlPosition{source_, line_}; }
  XmlPosition position(std::int32_t line) const { return XmlPosition{source_, line}; }

  [[noreturn]] void fail(std::u16string_view message) const {
    throw FormatError(position().text(), message);
  }
  [[noreturn]] void failAt(std::int32_t line, std::u16string_view message) const {
    throw FormatError(position(line).text(), message);
  }

 private:
  static constexpr std::int32_t kNone = -2;

  struct Unit {
    std::int32_t c;
    std::uint32_t frame;
  };
  struct Frame {
    const Entity* entity;
    std::size_t pos;
    std::uint32_t id;
  };

  Unit fetch() {
    // Shortcut for a plain text with nothing stacked or held. A "\r" is left to the path below,
    // which joins it with a following "\n".
    if (frames_.empty() && held_ == kNone && !decoder_ && pos_ < text_.size() &&
        text_[pos_] != '\r') {
      return Unit{text_[pos_++], 0};
    }
    // Several texts may end at the same point, so finished frames are dropped until one has
    // characters left. Their line breaks need no work, as the values were read through get() when
    // declared.
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.pos < f.entity->value.size()) return Unit{f.entity->value[f.pos++], f.id};
      f.entity->beingRead = false;
      frames_.pop_back();
    }
    std::int32_t c;
    // The held character may itself be "\r": "\r\r\n" gives two line feeds, the second "\r" being
    // held while the first is returned.
    if (held_ != kNone) {
      c = held_;
      held_ = kNone;
    } else {
      c = raw();
    }
    if (c == '\r') {
      std::int32_t next = raw();
      // The end of the input is held too, which is why an empty slot is marked by kNone and not by
      // kEof.
      if (next != '\n') held_ = next;
      c = '\n';
    }
    return Unit{c, 0};
  }

  std::int32_t raw() {
    if (!decoder_) return pos_ < text_.size() ? text_[pos_++] : kEof;
    try {
      std::int32_t c = decoder_->readChar();
      // Every negative result becomes kEof, so a decoder cannot produce kNone by accident.
      return c < 0 ? kEof : c;
    } catch (const FormatError& e) {
      fail(e.message());
    }
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
  std::unique_ptr<TextDecoder> decoder_;
  std::shared_ptr<const std::u16string> source_;
  std::int32_t held_ = kNone;  // the character read after a "\r"
  std::vector<Unit> pushedBack_;
  std::vector<Frame> frames_;
  std::uint32_t frameCount_ = 0;
  std::uint32_t lastFrame_ = 0;
  std::uint32_t peekFrame_ = 0;
  std::int32_t line_ = 1;
  std::int64_t expanded_ = 0;
};

class Parser {
 public:
  explicit Parser(Input& in) : in_(in) {}

  XmlElementPtr parseDocument() {
    auto document = std::make_shared<XmlElement>(u"xml-document");
    // The document level is an Open entry like the others, so content(), flush() and addNode()
    // need no special case for it. endTag() refuses to pop it.
    open_.emplace_back(document, false);
    content();
    const std::vector<XmlElementPtr>& nodes = document->children();
    // Blank text alone leaves no node here, but processing instructions and other text do. So
    // "<a/><b/>" fails with 2 nodes, and an instruction before the element also makes 2.
    if (nodes.size() != 1 || nodes[0]->isText() || nodes[0]->isProcessingInstruction()) {
      std::u16string message =
          u"XML file has " + decimal(static_cast<std::int64_t>(nodes.size())) + u" elements";
      // With no node to point to, the current line is reported. Otherwise nodes[0] has a position,
      // since the parser sets one on each node it makes.
      if (nodes.empty()) in_.fail(message);
      in_.failAt(nodes[0]->position()->line, message);
    }
    return nodes[0];
  }

 private:
  // An element whose end tag has not been read yet (the first is the document level).
  struct Open {
    Open(XmlElementPtr e, bool keep) : element(std::move(e)), keepBlank(keep) {}
    XmlElementPtr element;
    bool keepBlank;  // whitespace-only texts become text nodes
    std::u16string pending;
    bool pendingHasText = false;  // anything but whitespace, or a character reference
    std::int32_t pendingLine = 0;
  };

  bool atDocumentLevel() const { return open_.size() == 1; }

  void append(Open& o, char16_t c, bool isText, std::int32_t line) {
    // The whole text gets the line of its first character, as it may span many lines before
    // flush() makes the node.
    if (o.pending.empty()) o.pendingLine = line;
    o.pending += c;
    o.pendingHasText |= isText;
  }

  void appendCodePoint(Open& o, char32_t c, bool isText) {
    if (c > 0xFFFF) {
      // c - 0x10000 has 20 bits: the upper ten go into the high surrogate, the lower ten into the
      // low one. U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
      append(o, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), isText, in_.line());
      append(o, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), isText, in_.line());
    } else {
      append(o, static_cast<char16_t>(c), isText, in_.line());
    }
  }

  void flush(Open& o) {
    if (o.pending.empty()) return;
    // Once set, keepBlank stays set for the element, but blanks dropped earlier do not return: in
    // "<a> <b/>x<c/> </a>" the first space is lost and the last becomes a node.
    if (o.pendingHasText) o.keepBlank = true;
    if (o.keepBlank) {
      XmlElementPtr node = XmlElement::makeText(std::move(o.pending));
      node->setPosition(in_.position(o.pendingLine));
      o.element->addChild(std::move(node));
    }
    // A moved-from string has an unspecified value, so it is cleared even when a node took it.
    o.pending.clear();
    o.pendingHasText = false;
  }

  void addNode(XmlElementPtr node) {
    Open& o = open_.back();
    // Text read before the node must become the earlier sibling.
    flush(o);
    o.element->addChild(std::move(node));
  }

  void content() {
    for (;;) {
      // Taken before get(), which may advance the count: a text starting with a line feed belongs
      // to the line which that line feed ends.
      std::int32_t line = in_.line();
      std::int32_t c = in_.get();
      if (c == kEof) {
        if (!atDocumentLevel())
          in_.fail(u"EOF with missing </" + open_.back().element->name() + u">");
        flush(open_.back());
        return;
      }
      // Valid for this turn only, because markup() may grow or shrink open_.
      Open& o = open_.back();
      if (isBlank(c)) {
        append(o, static_cast<char16_t>(c), false, line);
      } else if (c == '&') {
        contentReference();
      } else if (c == '<') {
        markup();
      } else {
        append(o, static_cast<char16_t>(c), true, line);
      }
    }
  }

  void contentReference() {
    Open& o = open_.back();
    if (in_.peek() == '#') {
      // Counts as text even for whitespace, so an element holding just "&#32;" keeps its space
      // where a literal one could be dropped.
      appendCodePoint(o, characterReference(), true);
      return;
    }
    std::u16string name;
    const Entity* entity = nullptr;
    char16_t single = entityReference(name, entity);
    if (entity && !entity->isCharacter()) {
      // The text comes back through content(), so tags inside it become elements. A one-character
      // entity is appended directly instead: one declared as "<" gives a literal character, not
      // the start of a tag.
      in_.pushEntity(name, *entity);
    } else {
      append(o, single, !isBlank(single), in_.line());
    }
  }

  // After "&": "#" + digits + ";" or "#x" + hex digits + ";"; returns the code point.
  char32_t characterReference() {
    in_.get();  // '#'
    int base = 10;
    if (in_.peek() == 'x') {
      in_.get();
      base = 16;
    } else if (!(in_.peek() >= '0' && in_.peek() <= '9')) {
      in_.fail(u"Expected 'x' after &#");
    }
    std::u16string digits;
    std::uint32_t value = 0;
    bool tooLarge = false;
    for (;;) {
      std::int32_t c = in_.peek();
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        break;
      }
      in_.get();
      digits += static_cast<char16_t>(c);
      // Digits are read left to right: "&#x41;" gives 4, then 4 * 16 + 1 = 65.
      value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
      if (value > 0x10FFFF) {
        tooLarge = true;
        // Pinned just above the largest code point, so that the next step yields at most 0x110000
        // * 16 + 15. That fits in 32 bits, and a long run of digits cannot wrap round to a valid
        // value.
        value = 0x110000;
      }
    }
    if (in_.get() != ';') in_.fail(u"Expected ';' after &#xxx");
    // No digits at all is possible only after "&#x", since the decimal form has already been
    // checked for a first digit.
    if (digits.empty() || tooLarge) {
      in_.fail(u"Invalid character reference &#" + std::u16string(base == 16 ? u"x" : u"") +
               digits + u";");
    }
    return value;
  }

  // After "&": name + ";". Returns the character of a one-character entity; `entity` is set for
  // a declared entity (null for a predefined one).
  char16_t entityReference(std::u16string& name, const Entity*& entity) {
    name = readName();
    if (in_.get() != ';') in_.fail(u"Expected ';' after &" + name);
    // Predefined names are looked up first, so declaring "lt" in the document changes nothing.
    auto predefined = predefinedEntities().find(name);
    if (predefined != predefinedEntities().end()) return predefined->second;
    auto declared = entities_.find(name);
    if (declared == entities_.end()) in_.fail(u"Unknown entity reference &" + name + u";");
    // Frames keep this pointer. It stays valid because an unordered_map does not move its elements
    // when it grows, and no entry is erased.
    entity = &declared->second;
    // For other lengths the NUL is only a filler; callers test the entity before they use the
    // character.
    return entity->isCharacter() ? entity->value[0] : u'\0';
  }

  bool atNameStart() {
    std::int32_t c = in_.peek();
    // One unit settles ASCII, and kEof is rejected here too. Above that a surrogate pair may have
    // to be joined first.
    if (c < 0x80) return c >= 0 && isXmlNameStart(static_cast<char32_t>(c));
    int units;
    c = in_.peekCodePoint(units);
    return c >= 0 && isXmlNameStart(static_cast<char32_t>(c));
  }

  std::u16string readName() {
    if (!atNameStart()) in_.fail(u"An XML name was expected here");
    std::u16string name;
    for (;;) {
      std::int32_t ascii = in_.peek();
      if (ascii >= 0 && ascii < 0x80) {
        if (!isXmlNameChar(static_cast<char32_t>(ascii))) return name;
        name += static_cast<char16_t>(in_.get());
        continue;
      }
      int units;
      std::int32_t c = in_.peekCodePoint(units);
      if (c < 0 || !(name.empty() ? isXmlNameStart(static_cast<char32_t>(c))
                                  : isXmlNameChar(static_cast<char32_t>(c)))) {
        return name;
      }
      // peekCodePoint() consumed nothing, so both halves of a pair are taken here.
      for (int i = 0; i < units; ++i) name += static_cast<char16_t>(in_.get());
    }
  }

  void expect(char16_t c, std::u16string_view context) {
    if (in_.get() != c) {
      in_.fail(u"Expected '" + std::u16string(1, c) + u"' after " + std::u16string(context));
    }
  }

  void skipLine() {
    for (std::int32_t c = in_.get(); c != '\n' && c != kEof; c = in_.get()) {
    }
  }

  // Inside tags: whitespace, "#" comments to the end of the line and "<!--...-->" comments.
  void skipInTag() {
    for (;;) {
      std::int32_t c = in_.peek();
      if (isBlank(c)) {
        in_.get();
      } else if (c == '#') {
        skipLine();
      } else if (c == '<') {
        // Only a comment may start with "<" inside a tag; anything else fails at one of the three
        // checks.
        in_.get();
        expect(u'!', u"<...<");
        expect(u'-', u"<!");
        expect(u'-', u"<!-");
        skipComment();
      } else {
        return;
      }
    }
  }

  // After "<!--": up to "--", which must be followed by ">".
  void skipComment() {
    for (;;) {
      std::int32_t c = in_.get();
      if (c == kEof) in_.fail(u"XML comment does not termintate until EOF");
      // A double hyphen cannot occur within a comment: "<!-- a --->" fails, because its "--" is
      // followed by "-".
      if (c == '-' && in_.peek() == '-') {
        in_.get();
        expect(u'>', u"<!--...--");
        return;
      }
    }
  }

  // After "<".
  void markup() {
    std::int32_t line = in_.line();
    std::int32_t c = in_.peek();
    if (c == '!') {
      in_.get();
      std::int32_t next = in_.peek();
      if (next == '-') {
        in_.get();
        expect(u'-', u"<!-");
        // Pending text is not flushed, so "a<!--x-->b" becomes the single text "ab".
        skipComment();
      } else if (next == '[') {
        in_.get();
        cdata(line);
      } else {
        std::u16string name = readName();
        if (name == u"DOCTYPE" && atDocumentLevel()) {
          doctype();
        } else if (atDocumentLevel()) {
          in_.fail(u"<!" + name + u"...> cannot be parsed");
        } else {
          in_.fail(u"<!" + name + u"...> not allowed inside element");
        }
      }
    } else if (c == '?') {
      in_.get();
      std::u16string target = readName();
      if (target == u"xml") {
        // Adds no node, so the declaration does not count against the one top-level element.
        declaration();
      } else {
        processingInstruction(target, line);
      }
    } else if (c == '/') {
      in_.get();
      endTag();
    } else {
      startTag(line);
    }
  }

  // After "<![".
  void cdata(std::int32_t line) {
    std::u16string name = readName();
    if (name != u"CDATA") in_.fail(u"<![" + name + u"[...]]> sections are not supported");
    expect(u'[', u"<![CDATA");
    std::u16string text;
    std::size_t brackets = 0;
    for (;;) {
      std::int32_t c = in_.get();
      if (c == kEof) in_.fail(u"CDATA does not termintate until EOF");
      // Brackets are counted first, as they may belong to the closing "]]>". In "a]]]>" three are
      // counted and 3 - 2 = 1 goes into the text; in "a]b" the bracket is restored when "b"
      // arrives.
      if (c == ']') {
        ++brackets;
        continue;
      }
      if (c == '>' && brackets >= 2) {
        text.append(brackets - 2, u']');
        break;
      }
      text.append(brackets, u']');
      brackets = 0;
      text += static_cast<char16_t>(c);
    }
    // Made even when blank or empty, and kept apart from the text around it, since it does not
    // pass through pending.
    XmlElementPtr node = XmlElement::makeText(std::move(text));
    node->setPosition(in_.position(line));
    addNode(std::move(node));
  }

  // After "<!DOCTYPE": the name, then only an internal subset.
  void doctype() {
    skipInTag();
    // The name is checked for its syntax and dropped; it is not compared with the top-level
    // element.
    readName();
    skipInTag();
    if (in_.get() != '[') in_.fail(u"External entities are not supported");
    internalSubset();
    expect(u']', u"internal DTD fragment");
    skipInTag();
    expect(u'>', u"<!DOCTYPE...");
  }

  void internalSubset() {
    for (;;) {
      std::int32_t c = in_.peek();
      if (c == kEof) in_.fail(u"Internal DTD fragment does not termintate until EOF");
      if (isBlank(c)) {
        in_.get();
      } else if (c == '#') {
        skipLine();
      } else if (c == '<') {
        in_.get();
        expect(u'!', u"<");
        if (in_.peek() == '-') {
          in_.get();
          expect(u'-', u"<!-");
          skipComment();
          continue;
        }
        std::u16string keyword = readName();
        if (keyword != u"ENTITY") in_.fail(u"<!" + keyword + u"...> is not supported.");
        entityDeclaration();
      } else {
        // The character that ends the loop stays unread, and doctype() accepts only "]" there.
        return;
      }
    }
  }

  // After "<!ENTITY": name, quoted value (taken literally), ">". The first declaration wins.
  void entityDeclaration() {
    skipInTag();
    std::u16string name = readName();
    skipInTag();
    std::int32_t quote = in_.peek();
    if (quote != '"' && quote != '\'') in_.fail(u"External entities are not supported");
    in_.get();
    std::u16string value;
    // References in the value are stored unexpanded and resolved each time the entity is read, so
    // it may refer to one declared later.
    for (std::int32_t c = in_.get(); c != quote; c = in_.get()) {
      if (c == kEof) unterminated(quote);
      value += static_cast<char16_t>(c);
    }
    skipInTag();
    expect(u'>', u"<!ENTITY...");
    entities_.emplace(std::move(name), Entity{std::move(value)});
  }

  [[noreturn]] void unterminated(std::int32_t quote) {
    in_.fail(std::u16string(1, static_cast<char16_t>(quote)) +
             u"-delimited string does not termintate until EOF");
  }

  // After "<?xml": attributes, "?>", and perhaps another decoder for the rest of the input.
  void declaration() {
    // A scratch element that never joins the tree; it gives the declaration the attribute syntax
    // and duplicate check of a tag.
    XmlElement attributes(u"?xml");
    readAttributes(attributes);
    expect(u'?', u"<?xml...");
    expect(u'>', u"<?xml...?");
    std::optional<std::u16string_view> encoding = attributes.getAttribute(u"encoding");
    // Asked for after "?>" has been consumed, as a peeked character would make decoder() return
    // null and the switch would be skipped. For a text input the encoding is ignored.
    TextDecoder* decoder = in_.decoder();
    if (!encoding || !decoder) return;
    std::unique_ptr<TextDecoder> switched;
    try {
      switched = switchEncoding(*decoder, *encoding);
    } catch (const FormatError& e) {
      in_.fail(e.message());
    }
    if (switched) in_.replaceDecoder(std::move(switched));
  }

  // After "<?" + target: the content up to "?>", trimmed, in the attribute "data".
  void processingInstruction(const std::u16string& target, std::int32_t line) {
    std::u16string data;
    for (;;) {
      std::int32_t c = in_.get();
      if (c == kEof) in_.fail(u"Processing instruction does not termintate until EOF");
      if (c == '?' && in_.peek() == '>') {
        in_.get();
        break;
      }
      data += static_cast<char16_t>(c);
    }
    std::size_t start = 0, end = data.size();
    while (start < end && isBlank(data[start])) ++start;
    while (end > start && isBlank(data[end - 1])) --end;
    // No parsed tag name can start with "?", so the name sets instructions apart from elements.
    XmlElementPtr node = XmlElement::make(u"?" + target);
    node->appendAttribute(XmlName(u"data"), data.substr(start, end - start));
    node->setPosition(in_.position(line));
    addNode(std::move(node));
  }

  // After "</".
  void endTag() {
    // An end tag without a name closes the innermost element; the writer produces it under
    // kXmlShortEndTags.
    std::u16string name = atNameStart() ? readName() : std::u16string();
    if (atDocumentLevel()) in_.fail(u"Expected EOF, not </" + name + u">");
    Open& o = open_.back();
    if (!name.empty() && o.element->name() != name) {
      in_.fail(u"Expected </" + o.element->name() + u">, not </" + name + u">");
    }
    skipInTag();
    expect(u'>', u"</" + name);
    // Must come before pop_back(), which destroys o together with its pending text.
    flush(o);
    open_.pop_back();
  }

  // After "<" when a name follows.
  void startTag(std::int32_t line) {
    std::u16string name = readName();
    // The size includes the document level, so it equals the depth of the new element: 1000 passes
    // and 1001 fails, even for an element without content.
    if (static_cast<std::int32_t>(open_.size()) > kXmlMaxDepth) {
      in_.fail(u"XML elements are nested deeper than " + decimal(kXmlMaxDepth) + u" levels");
    }
    XmlElementPtr element = XmlElement::make(name);
    element->setPosition(in_.position(line));
    readAttributes(*element);
    addNode(element);
    std::u16string context = u"<" + name + u"...";
    std::int32_t c = in_.get();
    if (c == '/') {
      expect(u'>', context);
      return;
    }
    if (c != '>') in_.fail(u"Expected '>' after " + context);
    // Read after addNode(), whose flush may just have set it: in "<a>x<b> </b></a>" the element b
    // inherits the setting and keeps its space.
    bool keepBlank = open_.back().keepBlank;
    open_.emplace_back(std::move(element), keepBlank);
  }

  void readAttributes(XmlElement& element) {
    // Names seen so far: a short list, or a set once there are many.
    constexpr std::size_t kListed = 16;
    std::vector<const std::u16string*> listed;
    std::unordered_set<const std::u16string*> many;
    for (;;) {
      skipInTag();
      if (!atNameStart()) return;
      std::u16string name = readName();
      skipInTag();
      expect(u'=', name);
      skipInTag();
      std::u16string value = attributeValue();
      XmlName interned(name);
      // The duplicate check compares addresses, so it depends on equal names sharing one interned
      // text.
      const std::u16string* key = &interned.text();
      bool repeated;
      // The first 16 names are searched in the list. The 17th moves them into the set, which is
      // used from then on because it is no longer empty.
      if (many.empty() && listed.size() < kListed) {
        repeated = std::find(listed.begin(), listed.end(), key) != listed.end();
        listed.push_back(key);
      } else {
        if (many.empty()) many.insert(listed.begin(), listed.end());
        repeated = !many.insert(key).second;
      }
      if (repeated) in_.fail(u"\n" + name + u" attribute multiply defined");
      element.appendAttribute(interned, std::move(value));
    }
  }

  // A quoted value, or an unquoted one up to whitespace, a quote, "=", "<" or ">".
  std::u16string attributeValue() {
    std::u16string value;
    std::int32_t c = in_.peek();
    std::uint32_t frame = in_.peekFrame();
    if (c == '"' || c == '\'') {
      std::int32_t quote = in_.get();
      for (;;) {
        c = in_.get();
        if (c == kEof) unterminated(quote);
        // A quote from an entity referenced inside the value has a higher frame and is kept: with
        // q declared as x"y, the value "a&q;b" reads as ax"yb.
        if (c == quote && in_.lastFrame() <= frame) return value;
        valueCharacter(value, c);
      }
    }
    for (;;) {
      c = in_.peek();
      std::uint32_t from = in_.peekFrame();
      // A lower frame means that the entity text in which the value began has run out.
      if (c == kEof || from < frame) break;
      // Blanks and quotes from a nested entity belong to the value. A "/" does not end it either,
      // so "<a b=x/>" reads the value "x/" and a start tag.
      if (from == frame &&
          (isBlank(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>')) {
        break;
      }
      valueCharacter(value, in_.get());
    }
    if (value.empty()) in_.fail(u"String expected");
    return value;
  }

  void valueCharacter(std::u16string& value, std::int32_t c) {
    // Also applies to characters of longer entity texts, but not to a "<" from a reference to a
    // single character, which is appended further down.
    if (c == '<') in_.fail(u"< must be escaped as &lt; in attribute strings");
    if (c == '&') {
      if (in_.peek() == '#') {
        // Skips the conversion of blanks below: "&#10;" stays a line feed, while a literal one
        // becomes a space.
        char32_t cp = characterReference();
        if (cp > 0xFFFF) {
          value += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
          value += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          value += static_cast<char16_t>(cp);
        }
        return;
      }
      std::u16string name;
      const Entity* entity = nullptr;
      char16_t single = entityReference(name, entity);
      if (entity && !entity->isCharacter()) {
        // Nothing is appended yet; the text returns one character at a time through the loop in
        // attributeValue().
        in_.pushEntity(name, *entity);
        return;
      }
      c = single;
    }
    value += isBlank(c) ? u' ' : static_cast<char16_t>(c);
  }

  Input& in_;
  std::vector<Open> open_;
  std::unordered_map<std::u16string, Entity> entities_;
};

std::shared_ptr<const std::u16string> sourceName(std::optional<std::u16string_view> name) {
  return std::make_shared<const std::u16string>(name.value_or(kXmlUnspecifiedSource));
}

}  // namespace

XmlElementPtr XmlReader::parse(QuilBuffer& bytes, std::optional<std::u16string_view> name) {
  std::shared_ptr<const std::u16string> source = sourceName(name);
  std::unique_ptr<TextDecoder> decoder;
  try {
    decoder = makeDecoder(u"AUTODETECT", bytes);
  } catch (const FormatError& e) {
    throw FormatError(XmlPosition{source, 1}.text(), e.message());
  }
  Input in(std::move(decoder), std::move(source));
  return Parser(in).parseDocument();
}

XmlElementPtr XmlReader::parse(std::u16string_view text) {
  Input in(text, sourceName(std::nullopt));
  return Parser(in).parseDocument();
}

}  // namespace quil
