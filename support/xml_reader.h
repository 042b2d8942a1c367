// The reader of the program's XML dialect: internal entities yes, external ones no, exactly one
// top-level element. Every malformed input fails the whole read with one FormatError whose
// message starts with the position of the problem ("name:line").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/quil_buffer.h"
#include "support/xml_element.h"

namespace quil {

// Elements may nest at most this deep; a deeper document fails with a FormatError, so that
// neither reading nor the recursive walks over a tree (writing, cloning, releasing) can run out
// of stack.
inline constexpr std::int32_t kXmlMaxDepth = 1000;

// Entity references may expand to at most this many characters in one document in all (a
// defence against documents whose entities multiply each other).
inline constexpr std::int64_t kXmlMaxEntityExpansion = std::int64_t{8} * 1024 * 1024;

class XmlReader {
 public:
  // Decodes the unread bytes of `bytes` with the AUTODETECT decoder (an XML declaration's
  // encoding may switch it) and returns the document's top-level element. Without a source
  // name, positions name "Unspecified XML stream".
  static XmlElementPtr parse(QuilBuffer& bytes, std::optional<std::u16string_view> sourceName);
  // Parses a document held in a text; positions name "Unspecified XML stream".
  static XmlElementPtr parse(std::u16string_view text);
};

}  // namespace quil
