#include "support/path_syntax.h"

#include <gtest/gtest.h>

#include "support/text_codecs.h"

namespace quil {
namespace {

struct SyntaxCase {
  std::u16string_view text;
  std::u16string_view prefix;
  std::vector<std::u16string> segments;
};

TEST(PathSyntaxTest, PrefixAndNormalisedSegments) {
  const SyntaxCase cases[] = {
      {u"c:/x/./y/../z", u"c:\\", {u"x", u"z"}},
      {u"..\\a\\..\\..\\b", u"", {u"..", u"..", u"b"}},
      {u"\\\\server\\share\\f", u"\\\\", {u"server", u"share", u"f"}},
      {u"\\\\", u"\\\\", {}},
      {u"\\\\\\x", u"\\\\", {u"x"}},
      {u"", u"", {}},
      {u"c:", u"c:", {}},
      {u"c:..\\x", u"c:", {u"..", u"x"}},
      {u"\\", u"\\", {}},
      {u"/a", u"\\", {u"a"}},
      {u"//a/b", u"\\", {u"a", u"b"}},
      {u"x:\\\\\\y\\\\", u"x:\\", {u"y"}},
      {u"a\\..\\..\\..\\b\\..", u"", {u"..", u".."}},
      {u"...\\.x\\x.", u"", {u"...", u".x", u"x."}},
      {u":a", u"", {u":a"}},
      {u"a", u"", {u"a"}},
  };
  for (const SyntaxCase& c : cases) {
    SCOPED_TRACE(encodeUtf8String(c.text));
    PathSyntax syntax = parsePathSyntax(c.text);
    EXPECT_EQ(syntax.prefix, c.prefix);
    EXPECT_EQ(syntax.segments, c.segments);
  }
}

TEST(PathSyntaxTest, TextForm) {
  EXPECT_EQ(pathText(u"", {}), u".");
  EXPECT_EQ(pathText(u"C:", {}), u"C:");
  EXPECT_EQ(pathText(u"\\\\", {u"s", u"t"}), u"\\\\s\\t");
  EXPECT_EQ(pathText(u"", {u"..", u"b"}), u"..\\b");
}

TEST(PathSyntaxTest, AppendingSegments) {
  std::vector<std::u16string> segments;
  for (std::u16string_view s : {u"a", u"", u".", u"b", u"..", u"..", u"..", u"c"}) {
    appendPathSegment(segments, s);
  }
  EXPECT_EQ(segments, (std::vector<std::u16string>{u"..", u"c"}));
}

}  // namespace
}  // namespace quil
