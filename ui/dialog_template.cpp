/*
 * Serialises a dialog description into the byte layout Windows expects for an extended dialog
 * template. The factory functions make controls with their class and style filled in, and `build`
 * writes the header, the optional font block and then the controls in the order they were added.
 * The fields have no tags, so their order and widths are the format itself: one field moved or
 * resized makes the system misread all that follow.
 */
#include "ui/dialog_template.h"

#include "support/errors.h"

namespace quil::ui {
namespace {

// The template is built without Windows headers; these are the Windows values.
constexpr std::uint32_t kChildVisible = 0x50000000;   // WS_CHILD | WS_VISIBLE
constexpr std::uint32_t kTabStop = 0x00010000;        // WS_TABSTOP
constexpr std::uint32_t kDefPushButton = 0x00000001;  // BS_DEFPUSHBUTTON
constexpr std::uint32_t kStaticLabel = 0x00000020;    // a static style bit without a name
constexpr std::uint8_t kDefaultCharset = 1;           // DEFAULT_CHARSET

// An empty text is still one zero unit; "OK" becomes 4F 00 4B 00 00 00.
void writeText(QuilBuffer& out, std::u16string_view text) {
  for (char16_t c : text) out.writeShortLE(c);
  out.writeShortLE(0);
}

// The leading 0xFFFF tells the system that a number follows instead of a text: the button class
// 0x0080 is written as FF FF 80 00.
void writeTextOrOrdinal(QuilBuffer& out, const TextOrOrdinal& value) {
  if (const auto* number = std::get_if<std::uint16_t>(&value)) {
    out.writeShortLE(0xFFFF);
    out.writeShortLE(*number);
  } else {
    writeText(out, std::get<std::u16string>(value));
  }
}

void writeItem(QuilBuffer& out, const DialogItem& item) {
  // The texts and extra data before an item can end off a 4-byte boundary, where the system would
  // not look for the next item.
  out.padToFour();
  out.writeIntLE(static_cast<std::int32_t>(item.helpId));
  out.writeIntLE(static_cast<std::int32_t>(item.extendedStyle));
  out.writeIntLE(static_cast<std::int32_t>(item.style));
  out.writeShortLE(item.x);
  out.writeShortLE(item.y);
  out.writeShortLE(item.cx);
  out.writeShortLE(item.cy);
  out.writeIntLE(item.id);
  writeTextOrOrdinal(out, item.windowClass);
  if (item.title) {
    writeTextOrOrdinal(out, *item.title);
  } else {
    writeText(out, u"");
  }
  if (item.extraData) {
    // The length field has 16 bits; a larger size would be cut and the system would take the
    // remaining data for the next item.
    if (item.extraData->size() > 0xFFFF) throw ArgumentError(u"Dialog item data too long");
    out.writeShortLE(static_cast<std::int32_t>(item.extraData->size()));
    out.writeBytes(*item.extraData);
  } else {
    out.writeShortLE(0);
  }
}

// Position and size stay zero here, as do the help id and the extended style.
DialogItem item(std::int32_t id, TextOrOrdinal windowClass, std::optional<TextOrOrdinal> title,
                std::uint32_t style) {
  DialogItem made;
  made.id = id;
  made.windowClass = std::move(windowClass);
  made.title = std::move(title);
  made.style = style;
  return made;
}

}  // namespace

DialogItem pushButton(std::int32_t id, std::u16string title) {
  return item(id, kButtonClass, std::move(title), kChildVisible | kTabStop);
}

DialogItem defaultPushButton(std::int32_t id, std::u16string title) {
  return item(id, kButtonClass, std::move(title), kChildVisible | kTabStop | kDefPushButton);
}

DialogItem textLabel(std::int32_t id, std::u16string title) {
  return item(id, kStaticClass, std::move(title), kChildVisible | kStaticLabel);
}

DialogItem richEdit(std::int32_t id, std::uint32_t style) {
  // The licence texts are plain-ASCII RTF, which the ANSI class takes as it is.
  std::u16string ansiClass(kRichEditClass);
  // The two class names differ in their last letter alone, W or A.
  ansiClass.back() = u'A';
  return item(id, std::move(ansiClass), std::nullopt, kChildVisible | style);
}

Bytes DialogTemplate::build() const {
  // The header stores the item count in 16 bits, so a larger count would wrap.
  if (items_.size() > 0xFFFF) throw ArgumentError(u"Too many dialog items");
  QuilBuffer out(256);
  // Version 1 followed by the signature 0xFFFF marks the extended format; an ordinary template
  // begins with its style.
  out.writeShortLE(1);
  out.writeShortLE(0xFFFF);
  out.writeIntLE(static_cast<std::int32_t>(helpId));
  out.writeIntLE(static_cast<std::int32_t>(extendedStyle));
  out.writeIntLE(static_cast<std::int32_t>(style));
  out.writeShortLE(static_cast<std::int32_t>(items_.size()));
  out.writeShortLE(x);
  out.writeShortLE(y);
  out.writeShortLE(cx);
  out.writeShortLE(cy);
  writeText(out, u"");  // no menu
  writeText(out, u"");  // the predefined dialog class
  writeText(out, title);
  // Flag and block must agree: a font block without the flag would be read as the first item, and
  // the flag without the block would turn item bytes into a font.
  if (style & kSetFont) {
    out.writeShortLE(pointSize);
    out.writeShortLE(weight);
    out.writeByte(italic);
    out.writeByte(kDefaultCharset);
    writeText(out, fontFace);
  }
  for (const DialogItem& i : items_) writeItem(out, i);
  out.padToFour();
  return out.takeAll();
}

}  // namespace quil::ui
