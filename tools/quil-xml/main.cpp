// quil-xml FILE: reads FILE with the installer's XML reader (bytes, encoding detected) and prints
// the element's compact form on one line (UTF-8). Exit 0 on success; 1 on a format error, which
// is printed with its position to standard error; 2 when the file cannot be read (it must be a
// regular file) or on misuse. quil-xml --help prints the usage.
#include <iostream>
#include <string>
#include <string_view>

#include "payload/source_files.h"
#include "support/errors.h"
#include "support/quil_buffer.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: quil-xml FILE | --help\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return std::cout.flush() ? 0 : 2;
  }
  if (argc != 2 || std::string_view(argv[1]).starts_with("--")) {
    std::cerr << kUsage;
    return 2;
  }
  std::string path = argv[1];
  quil::Bytes bytes;
  try {
    bytes = quil::payload::readSourceFile(path);
  } catch (const quil::IoError& error) {
    std::cerr << "quil-xml: " << error.what() << "\n";
    return 2;
  }
  quil::QuilBuffer buffer(std::move(bytes));
  try {
    quil::XmlElementPtr element = quil::XmlReader::parse(buffer, quil::decodeUtf8(path));
    std::cout << quil::encodeUtf8String(element->toCompactString()) << '\n';
  } catch (const quil::FormatError& e) {
    std::cerr << quil::encodeUtf8String(e.message()) << '\n';
    return 1;
  }
  return std::cout.flush() ? 0 : 2;
}
