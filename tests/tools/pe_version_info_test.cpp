#include "tools/pe/pe_version_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "support/text_codecs.h"

namespace quil::pe {
namespace {

void put16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void pad(Bytes& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// One block as resource compilers write it: length, value length (units for text), type, key,
// value and children, each on a 4-byte boundary of the block (which starts on one).
Bytes block(std::u16string_view key, const Bytes& value, bool text,
            const std::vector<Bytes>& children = {}) {
  Bytes out(6, 0);
  for (char16_t unit : key) put16(out, unit);
  put16(out, 0);
  pad(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    pad(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(out.size() >> 8);
  std::size_t valueLength = text ? value.size() / 2 : value.size();
  out[2] = static_cast<std::uint8_t>(valueLength);
  out[3] = static_cast<std::uint8_t>(valueLength >> 8);
  out[4] = text ? 1 : 0;
  return out;
}

Bytes string(std::u16string_view key, std::u16string_view value) {
  Bytes text;
  for (char16_t unit : value) put16(text, unit);
  put16(text, 0);
  return block(key, text, true);
}

Bytes versionInfo(const std::vector<Bytes>& tables) {
  Bytes fixed(52, 0);  // VS_FIXEDFILEINFO, whose numbers are not read
  fixed[0] = 0xBD, fixed[1] = 0x04, fixed[2] = 0xEF, fixed[3] = 0xFE;
  Bytes translation = {0x09, 0x04, 0xB0, 0x04};
  return block(u"VS_VERSION_INFO", fixed, false,
               {block(u"VarFileInfo", {}, true, {block(u"Translation", translation, false)}),
                block(u"StringFileInfo", {}, true, tables)});
}

std::string found(const Bytes& resource, std::u16string_view name) {
  std::optional<std::u16string> text = pe::versionText(resource, name);
  return text ? encodeUtf8String(*text) : "(none)";
}

TEST(PeVersionInfoTest, TheTextsOfTheStringTables) {
  Bytes resource = versionInfo(
      {block(u"040904B0", {}, true,
             {string(u"CompanyName", u"Quillavon ApS"), string(u"ProductVersion", u"1406191"),
              string(u"Comments", u"")}),
       block(u"040704B0", {}, true,
             {string(u"ProductVersion", u"other"), string(u"LegalCopyright", u"\u00A9 Q")})});
  EXPECT_EQ(found(resource, u"ProductVersion"), "1406191");  // the first table that has it
  EXPECT_EQ(found(resource, u"CompanyName"), "Quillavon ApS");
  EXPECT_EQ(found(resource, u"LegalCopyright"), "\u00A9 Q");
  EXPECT_EQ(found(resource, u"Comments"), "");
  EXPECT_EQ(found(resource, u"FileVersion"), "(none)");
  EXPECT_EQ(found(versionInfo({}), u"ProductVersion"), "(none)");
}

TEST(PeVersionInfoTest, MalformedTreesAreRefused) {
  const Bytes good =
      versionInfo({block(u"040904B0", {}, true, {string(u"ProductVersion", u"1406191")})});
  struct Case {
    const char* what;
    Bytes resource;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"another root", block(u"VS_VERSION", {}, true)},
      {"a length below the header", Bytes{2, 0, 0, 0, 0, 0}},
  };
  Bytes longer = good;  // the root claims more than the resource holds
  longer[0] = static_cast<std::uint8_t>(good.size() + 4);
  cases.push_back({"longer than the resource", longer});
  Bytes key = block(u"VS_VERSION_INFO", {}, true);  // a key without its zero
  key.resize(6 + 2 * 5);
  key[0] = static_cast<std::uint8_t>(key.size());
  cases.push_back({"a key without end", key});
  Bytes value = good;  // the fixed information claims more bytes than the root holds
  value[2] = 0xFF, value[3] = 0x7F;
  cases.push_back({"a value beyond its block", value});
  for (const Case& c : cases) {
    EXPECT_THROW(pe::versionText(c.resource, u"ProductVersion"), FormatError) << c.what;
  }
}

}  // namespace
}  // namespace quil::pe
