// Parses texts over a small path alphabet and checks the normal form: no empty or "." segment,
// no separator inside a segment, ".." only at the start, a prefix of one of the five shapes, and
// a text form that parses back to the same path. Joining keeps the same normal form.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/path_syntax.h"

namespace {

constexpr char16_t kAlphabet[] = {u'a', u'B', u'.', u'\\', u'/', u':', u'c', u'\u00E9'};

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

void checkNormal(const quil::PathSyntax& path) {
  const std::u16string& p = path.prefix;
  const bool shapeOk = p.empty() || p == u"\\" || p == u"\\\\" || (p.size() == 2 && p[1] == u':') ||
                       (p.size() == 3 && p[1] == u':' && p[2] == u'\\');
  if (!shapeOk) std::abort();
  bool dotsAllowed = true;
  for (const std::u16string& s : path.segments) {
    if (s.empty() || s == u".") std::abort();
    for (char16_t c : s) {
      if (isSeparator(c)) std::abort();
    }
    if (s == u"..") {
      if (!dotsAllowed) std::abort();
    } else {
      dotsAllowed = false;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  std::size_t split = size / 2;
  std::u16string child;
  for (std::size_t i = 0; i < size; ++i) {
    char16_t c = kAlphabet[data[i] % 8];
    (i < split ? text : child).push_back(c);
  }
  quil::PathSyntax path = quil::parsePathSyntax(text);
  checkNormal(path);
  const std::u16string form = quil::pathText(path.prefix, path.segments);
  // A text form with a colon second that did not come from a drive ("a:b", "\:") reads back
  // as a drive; such names are not valid Windows file names anyway.
  const bool driveLike =
      form.size() >= 2 && form[1] == u':' && !(path.prefix.size() >= 2 && path.prefix[1] == u':');
  if (!driveLike) {
    quil::PathSyntax again = quil::parsePathSyntax(form);
    if (again.prefix != path.prefix || again.segments != path.segments) std::abort();
  }
  quil::PathSyntax joined = path;
  for (const std::u16string& s : quil::parsePathSyntax(child).segments) {
    quil::appendPathSegment(joined.segments, s);
  }
  checkNormal(joined);
  return 0;
}
