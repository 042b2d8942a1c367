#include "payload/archive/module_names.h"

#include <gtest/gtest.h>

#include "support/text_codecs.h"

namespace quil::payload::archive {
namespace {

TEST(ModuleNamesTest, IdentifiersAndDescriptions) {
  struct Case {
    std::u16string_view fileName;
    std::optional<std::u16string> identifier;
    bool description;
  };
  const Case cases[] = {
      {u"kvt-1401100-0-libQuillavonClient.dll", u"kvt-1401100-0", false},
      {u"kvt-1401100-0-module.xml", u"kvt-1401100-0", true},
      {u"KVT-1401100a-007-MODULE.XML", u"kvt-1401100A-7", true},
      {u"kvt-1401100-0-sub-module.xml", u"kvt-1401100-0", false},
      {u"kvt-1401100-0-module.xml.bak", u"kvt-1401100-0", false},
      {u"kvt-1401100-x-module.xml", std::nullopt, false},  // the index is no number
      {u"kvt-1401100--1-module.xml", std::nullopt, false},
      {u"kvt-1401100-module.xml", std::nullopt, false},  // only two "-"
      {u"QuillavonClient.exe", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(encodeUtf8String(c.fileName));
    EXPECT_EQ(moduleIdentifier(c.fileName), c.identifier);
    EXPECT_EQ(isModuleDescription(c.fileName), c.description);
  }
  EXPECT_EQ(moduleDescriptionName(u"kvt-1401100-0"), u"kvt-1401100-0-module.xml");
}

}  // namespace
}  // namespace quil::payload::archive
