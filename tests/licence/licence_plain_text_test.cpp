#include "licence/licence_plain_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil::licence {
namespace {

std::string plain(std::string_view rtf) {
  return encodeUtf8String(licencePlainText(decodeUtf8(rtf)));
}

TEST(LicencePlainTextTest, WhatAReaderSees) {
  struct Case {
    const char* what;
    std::string_view rtf;
    std::string_view text;
  };
  const Case cases[] = {
      {"tables and paragraphs",
       R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;}\f0 Hello\par World})",
       "Hello\nWorld"},
      {"tabs and lines", R"({\rtf1 a\tab b\line c})", "a\tb\nc"},
      {"a character with its stand-in", R"({\rtf1 Farview HD\u8482? App})", "Farview HD™ App"},
      {"two stand-ins", R"({\rtf1\uc2 \u8482\'99\'99y})", "™y"},
      {"no stand-in, a negative number", R"({\rtf1\uc0 \u-3988 z})", "\xEF\x81\xACz"},
      {"stand-ins counted per group", R"({\rtf1\uc2{\uc1 \u233?}\u233??x})", "ééx"},
      {"code page 1252", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'93q\'94 \'80})", "café “q” €"},
      {"escaped braces and backslash", R"({\rtf1 \{braces\} and \\ backslash})",
       "{braces} and \\ backslash"},
      {"hidden destinations",
       R"({\rtf1 {\*\generator Riched20;}{\*\unknown x}{\info{\title T}}visible})", "visible"},
      {"a field shows its result",
       R"({\rtf1 {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}}})", "link"},
      {"space and hyphens", R"({\rtf1 a\~b\_c\-d})",
       "a\xC2\xA0"
       "b-cd"},
      {"typographic symbols", R"({\rtf1 \emdash\ldblquote x\rdblquote\bullet})", "—“x”•"},
      {"blank lines around and blanks at the ends",
       R"({\rtf1 \par\par  line one  \tab\par\par line two\par\par})", " line one\n\nline two"},
      {"binary data", R"({\rtf1 a\bin3 xyzb})", "ab"},
      {"line breaks of the file", "{\\rtf1 one\r\ntwo\\\r\nthree}", "onetwo\nthree"},
      {"another code page without bytes of it", R"({\rtf1\ansicpg1251 plain})", "plain"},
      {"unbalanced and cut short", R"(}}}text{\b bold\)", "textbold"},
      {"no text", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(c.rtf), c.text) << c.what;
}

TEST(LicencePlainTextTest, ABytesOfAnUnknownCodePageIsRefused) {
  try {
    licencePlainText(u"{\\rtf1\\ansi\\ansicpg1251 \\'c0}");
    FAIL() << "no error";
  } catch (const FormatError& error) {
    EXPECT_EQ(encodeUtf8String(error.message()),
              "the licence's text uses code page 1251, which is not known here");
  }
}

// The shipped English licence reads as its text, with no RTF left in it.
TEST(LicencePlainTextTest, TheShippedEnglishLicence) {
  const char* source = std::getenv("QUIL_SOURCE");
  std::filesystem::path file =
      std::filesystem::path(source ? source : ".") / "content" / "licences" / "1406130.en.rtf";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text = plain(rtf);
  EXPECT_EQ(text.rfind("Farview HD™ App Terms of Use\nThese Terms of Use govern your use of the "
                       "Farview HD™ App streaming client (the \"Software\")",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n2. Restrictions. You may not sell"), std::string::npos) << text;
  for (char rtfOnly : {'\\', '{', '}'}) EXPECT_EQ(text.find(rtfOnly), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n');
}

}  // namespace
}  // namespace quil::licence
