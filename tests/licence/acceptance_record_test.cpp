// The acceptance as the installed product keeps it: the product record in the registry.
#include <gtest/gtest.h>

#include <string>

#include "footprint/product_record.h"
#include "licence/eula_decision.h"

namespace quil::licence {
namespace {

// Write, read and remove must all be given this name together with HKEY_CURRENT_USER, or the
// cleanup would miss the record that the test stored.
constexpr std::u16string_view kEnvironment = u"LICENCETEST";

struct RecordKeyCleanup {
  ~RecordKeyCleanup() {
    try {
      footprint::removeProductKey(kEnvironment, HKEY_CURRENT_USER);
    } catch (const Error&) {
    }
  }
};

TEST(AcceptanceRecordTest, StoredRecordReadsBackWithTheAcceptance) {
  RecordKeyCleanup cleanup;
  struct Case {
    EulaDecision decision;
    std::optional<std::u16string> storedUrl;
  };
  const Case cases[] = {
      {{u"1404110.de", std::u16string(kMethodFlashCookie), u"http://page/?a=1&b", u"rtf"},
       u"http://page/?a=1&b"},
      {{u"1406130.en", std::u16string(kMethodWindow), std::nullopt, u"rtf"}, std::nullopt},
  };
  for (const Case& c : cases) {
    XmlElementPtr record = XmlElement::make(u"config");
    recordAcceptance(c.decision, *record);
    record->setAttribute(u"InstallDir", u"C:\\x");
    payload::InstallJournal journal;
    footprint::writeProductRecord(kEnvironment, HKEY_CURRENT_USER, *record, journal);
    journal.commit();

    XmlElementPtr stored = footprint::readProductRecord(kEnvironment, HKEY_CURRENT_USER);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getAttribute(u"EulaAccepted", u""), u"true");
    EXPECT_EQ(stored->getAttribute(u"EulaId", u""), c.decision.id);
    EXPECT_EQ(stored->getAttribute(u"EulaMethod", u""), c.decision.method);
    std::optional<std::u16string_view> url = stored->getAttribute(u"EulaFromUrl");
    EXPECT_EQ(url.has_value(), c.storedUrl.has_value());
    if (url && c.storedUrl) {
      EXPECT_EQ(*url, *c.storedUrl);
    }
    EXPECT_EQ(stored->getAttribute(u"InstallDir", u""), u"C:\\x");
  }
}

}  // namespace
}  // namespace quil::licence
