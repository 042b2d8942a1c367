// quil-xml FILE: reads FILE with the installer's XML reader (bytes, encoding detected) and prints
// the element's compact form on one line (UTF-8). Exit 0 on success; 1 on a format error, which
// is printed with its position to standard error; 2 when the file cannot be read or on misuse.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/quil_buffer.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quil-xml FILE\n";
    return 2;
  }
  std::string path = argv[1];
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    std::cerr << "quil-xml: " << path << ": cannot read\n";
    return 2;
  }
  quil::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "quil-xml: " << path << ": read failed\n";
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
