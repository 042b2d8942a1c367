// Dialog windows described at run time: a template in the extended dialog template format of
// Windows, assembled in memory from a header and its controls, for DialogBoxIndirectParamW.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::ui {

// A class or a title: a text, or a number written as an ordinal (0xFFFF and the number).
using TextOrOrdinal = std::variant<std::u16string, std::uint16_t>;

// Predefined control classes, as ordinals.
inline constexpr std::uint16_t kButtonClass = 0x0080;
inline constexpr std::uint16_t kStaticClass = 0x0082;

// One control of a dialog.
struct DialogItem {
  std::int32_t id = 0;
  TextOrOrdinal windowClass;
  std::optional<TextOrOrdinal> title;  // absent is written as the empty text
  std::uint32_t style = 0;
  std::uint32_t extendedStyle = 0;
  std::uint32_t helpId = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // the layout places the control later
  std::optional<Bytes> extraData;             // absent is written with length 0
};

// The ways the installer makes controls.
DialogItem pushButton(std::int32_t id, std::u16string title);         // style 0x50010000
DialogItem defaultPushButton(std::int32_t id, std::u16string title);  // 0x50010001
DialogItem textLabel(std::int32_t id, std::u16string title);          // STATIC, 0x50000020
// The ANSI rich edit 2.0 class ("RichEdit20A") without title, style 0x50000000 | `style`.
DialogItem richEdit(std::int32_t id, std::uint32_t style);

// The rich edit 2.0 class name as the system registers it when Riched20.dll is loaded.
inline constexpr std::u16string_view kRichEditClass = u"RichEdit20W";

class DialogTemplate {
 public:
  static constexpr std::uint32_t kSetFont = 0x40;  // DS_SETFONT: the header names a font

  DialogTemplate(std::u16string title, std::uint32_t style)
      : title(std::move(title)), style(style) {}

  std::u16string title;
  std::uint32_t style;
  std::uint32_t extendedStyle = 0;
  std::uint32_t helpId = 0;
  std::int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string fontFace = u"MS Shell Dlg";
  std::uint16_t pointSize = 8;
  std::uint16_t weight = 0;
  std::uint8_t italic = 0;

  void add(DialogItem item) { items_.push_back(std::move(item)); }
  const std::vector<DialogItem>& items() const { return items_; }

  // The template's bytes: little-endian numbers, zero-ended UTF-16LE texts, every item on a
  // 4-byte boundary, the whole padded to a multiple of 4. The font block follows the title when
  // the style has DS_SETFONT, the one flag by which the system looks for it. More than 65535
  // items raise an ArgumentError.
  Bytes build() const;

 private:
  std::vector<DialogItem> items_;
};

}  // namespace quil::ui
