// The XML reader on arbitrary input: the bytes through AUTODETECT, and the same bytes taken as
// UTF-16 text. A read either fails with a FormatError or gives a tree that every writer form can
// write. Without processing instructions (whose written form is not XML), the compact form reads
// back, and after that one round (which drops whitespace-only texts) it stays the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/quil_buffer.h"
#include "support/xml_reader.h"

namespace {

bool hasProcessingInstruction(const quil::XmlElement& e) {
  if (e.isProcessingInstruction()) return true;
  for (const quil::XmlElementPtr& child : e.children()) {
    if (hasProcessingInstruction(*child)) return true;
  }
  return false;
}

void checkWritten(const quil::XmlElement& element) {
  for (std::uint32_t options = 0; options < 512; options += 37) {
    std::u16string out;
    element.write(out, options);
  }
  element.toString();
  element.toSummaryString();
  if (hasProcessingInstruction(element)) return;
  std::u16string first = quil::XmlReader::parse(element.toCompactString())->toCompactString();
  std::u16string second = quil::XmlReader::parse(first)->toCompactString();
  if (first != second) std::abort();
  std::u16string indented = quil::XmlReader::parse(element.toString())->toCompactString();
  if (quil::XmlReader::parse(indented)->toCompactString() != indented) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    quil::QuilBuffer bytes(quil::Bytes(data, data + size));
    quil::XmlElementPtr element = quil::XmlReader::parse(bytes, u"fuzz.xml");
    checkWritten(*element);
  } catch (const quil::FormatError&) {
  }
  try {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
      text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    }
    quil::XmlElementPtr element = quil::XmlReader::parse(text);
    checkWritten(*element);
  } catch (const quil::FormatError&) {
  }
  return 0;
}
