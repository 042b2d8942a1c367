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

// A ".." cancels the segment before it, but stays when there is none or when that is itself "..":
// "..\a\..\..\b" loses a and ends as "..", "..", "b". Two leading backslashes form a prefix of
// their own, while "//a/b" has the single root "\".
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
    // A failed EXPECT does not stop the loop, so the trace names the input at fault.
    SCOPED_TRACE(encodeUtf8String(c.text));
    PathSyntax syntax = parsePathSyntax(c.text);
    EXPECT_EQ(syntax.prefix, c.prefix);
    EXPECT_EQ(syntax.segments, c.segments);
  }
}

TEST(PathSyntaxTest, TextForm) {
  // With neither prefix nor segments the text is ".", not an empty string.
  EXPECT_EQ(pathText(u"", {}), u".");
  EXPECT_EQ(pathText(u"C:", {}), u"C:");
  EXPECT_EQ(pathText(u"\\\\", {u"s", u"t"}), u"\\\\s\\t");
  EXPECT_EQ(pathText(u"", {u"..", u"b"}), u"..\\b");
}

TEST(PathSyntaxTest, AppendingSegments) {
  std::vector<std::u16string> segments;
  // The list goes a; a (empty and "." add nothing); a, b; a; empty; "..", since nothing is left to
  // cancel; then "..", c.
  for (std::u16string_view s : {u"a", u"", u".", u"b", u"..", u"..", u"..", u"c"}) {
    appendPathSegment(segments, s);
  }
  EXPECT_EQ(segments, (std::vector<std::u16string>{u"..", u"c"}));
}

// A name that passes stands for one file in its folder; each refusal is a name that Windows
// would resolve elsewhere, open as a device, or refuse to create.
TEST(PathSyntaxTest, PlainFileNames) {
  // Device names are refused in either case and with an extension behind them, even after a space
  // as in "NUL .txt". COM10 and LPT0 pass because the refused ports have one digit from 1 to 9 or
  // a superscript one.
  const std::pair<std::u16string_view, bool> cases[] = {
      {u"QuillavonClient.exe", true},
      {u"kvt-1401100-0-module.xml", true},
      {u"caf\u00e9 \u4f60\u597d.txt", true},
      {u".hidden", true},
      {u" leading space", true},
      {u"CONSOLE.txt", true},
      {u"COM10", true},
      {u"LPT0.txt", true},
      {u"NULL", true},
      {u"my CON.txt", true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"..\\x.exe", false},
      {u"a/b", false},
      {u"C:x", false},
      {u"x.txt:stream", false},
      {u"\\\\server\\x", false},
      {u"NUL", false},
      {u"nul.txt", false},
      {u"Con", false},
      {u"PRN.tar.gz", false},
      {u"aux", false},
      {u"COM1", false},
      {u"com9.log", false},
      {u"LPT1", false},
      {u"lpt9.txt", false},
      {u"COM\u00b9", false},
      {u"LPT\u00b3.dat", false},
      {u"CLOCK$", false},
      {u"conin$.x", false},
      {u"CONOUT$", false},
      {u"NUL .txt", false},
      {u"name.", false},
      {u"name ", false},
      {u"a\x01b", false},
      {u"tab\tname", false},
      {u"line\nname", false},
      {u"a*b", false},
      {u"a?b", false},
      {u"a<b>c", false},
      {u"a|b", false},
      {u"\"quoted\"", false},
  };
  for (const auto& [name, plain] : cases) {
    EXPECT_EQ(isPlainFileName(name), plain) << encodeUtf8String(name);
  }
  // The limit is 255 UTF-16 units, inclusive.
  EXPECT_TRUE(isPlainFileName(std::u16string(255, u'a')));
  EXPECT_FALSE(isPlainFileName(std::u16string(256, u'a')));
}

// The reason completes a sentence that names the fault itself, not a list of what is refused.
TEST(PathSyntaxTest, WhyANameIsNoPlainFileName) {
  const std::pair<std::u16string_view, std::u16string_view> cases[] = {
      {u"HE.", u"ends in a dot or a space, which Windows drops from names"},
      {u"name ", u"ends in a dot or a space, which Windows drops from names"},
      {u".", u"names a folder, not a file"},
      {u"..", u"names a folder, not a file"},
      {u"a*b", u"holds \"*\", which Windows refuses in names"},
      {u"a<b", u"holds \"<\", which Windows refuses in names"},
      {u"con", u"is the device name CON, which Windows opens instead of a file"},
      {u"lpt\u00b3.dat", u"is the device name LPT\u00b3, which Windows opens instead of a file"},
      {u"a\\b", u"holds \"\\\", which separates folders"},
      {u"a/b", u"holds \"/\", which separates folders"},
      {u"C:x", u"holds \":\", which names a drive or a stream"},
      {u"tab\tname", u"holds a control character"},
      {u"", u"is empty"},
  };
  for (const auto& [name, fault] : cases) {
    std::optional<std::u16string> found = fileNameFault(name);
    ASSERT_TRUE(found) << encodeUtf8String(name);
    EXPECT_EQ(*found, fault) << encodeUtf8String(name);
  }
  EXPECT_EQ(fileNameFault(std::u16string(256, u'a')), u"is longer than 255 characters");
  EXPECT_FALSE(fileNameFault(u"HEAD"));
}

}  // namespace
}  // namespace quil
