#include "payload/settings/support_page.h"

#include <gtest/gtest.h>

#include "support/text_codecs.h"

namespace quil::payload::settings {
namespace {

std::string utf8(const std::optional<std::u16string>& text) {
  return text ? encodeUtf8String(*text) : "(none)";
}

TEST(SupportPageTest, TheAddressInAText) {
  struct Case {
    std::u16string text;
    const char* address;
  };
  const Case cases[] = {
      // The shipped texts: at the end, before another script's letters, between spaces.
      {u"Please use a standard installer from https://support.quillavon.example/install",
       "https://support.quillavon.example/install"},
      {u"이 설치 방법은 지원되지 않습니다. https://support.quillavon.example/install에서 표준",
       "https://support.quillavon.example/install"},
      {u"请使用来自 https://support.quillavon.example/install 的标准安装程序",
       "https://support.quillavon.example/install"},
      // The punctuation of the sentence around it is not the address's.
      {u"See https://q.example/help.", "https://q.example/help"},
      {u"(see https://q.example/a?b=1&c=2#top), then", "https://q.example/a?b=1&c=2#top"},
      {u"at 'http://q.example:8080/x'!", "http://q.example:8080/x"},
      {u"HTTPS://Q.EXAMPLE/Path", "HTTPS://Q.EXAMPLE/Path"},
      {u"first http://one.example second https://two.example", "http://one.example"},
      {u"%1 https://q.example/%7Euser", "https://q.example/%7Euser"},
      // No address: another scheme, no host, a scheme inside a word, nothing at all.
      {u"from javascript:alert(1) or file://C:/x", "(none)"},
      {u"from ftp://q.example/", "(none)"},
      {u"from https:// or https:///path", "(none)"},
      {u"xhttps://q.example", "(none)"},
      {u"Please use a standard installer.", "(none)"},
      {u"", "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(webAddressIn(c.text)), c.address) << encodeUtf8String(c.text);
  }
}

TEST(SupportPageTest, TakenFromTheInstallStandardText) {
  TextTable texts = {{u"ProductName", u"Lumen https://elsewhere.example"},
                     {u"InstallStandard", u"Use the installer from https://q.example/install"}};
  EXPECT_EQ(utf8(supportPageAddress(texts)), "https://q.example/install");
  texts.erase(u"InstallStandard");
  EXPECT_EQ(utf8(supportPageAddress(texts)), "(none)");
}

}  // namespace
}  // namespace quil::payload::settings
