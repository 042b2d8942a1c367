#include "licence/eula_decision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log_recorder.h"
#include "support/message_codes.h"

namespace quil::licence {
namespace {

// The log test expects these ids as "1404110.de, 1406130.en", the reverse of the order here, so
// the listing does not follow the initializer.
const LicenceTable kLicences = {
    {u"1406130.en", u"{\\rtf1 English}"},
    {u"1404110.de", u"{\\rtf1 Deutsch}"},
};

payload::settings::EulaDialog englishDialog() {
  payload::settings::EulaDialog dialog;
  dialog.licenceId = u"1406130.en";
  dialog.licenceText = u"{\\rtf1 English}";
  return dialog;
}

PreAccEULA cmdLine(const char16_t* id) { return PreAccEULA(id, kMethodCmdLine, std::nullopt); }
PreAccEULA flash(const char16_t* id, const char16_t* url) {
  return PreAccEULA(id, kMethodFlashCookie, std::u16string(url));
}

struct DecisionCase {
  const char* what;
  LicenceSwitches switches;
  bool silent;
  std::vector<PreAccEULA> preAcceptances;
  // Expected: none when `id` is null; `noAcceptance` for the silent end.
  const char16_t* id;
  const char16_t* method;
  std::optional<std::u16string> url;
  const char16_t* text;
  bool noAcceptance;
};

TEST(EulaDecisionTest, EarlyDecisionTable) {
  const std::vector<DecisionCase> cases = {
      {"another language's licence on the command line",
       {.eulaAccepted = u"1404110.de"},
       false,
       {cmdLine(u"1404110.de")},
       u"1404110.de",
       u"installercmdline",
       std::nullopt,
       u"{\\rtf1 Deutsch}",
       false},
      {"unknown id with accept-always",
       {.acceptEulaAlways = true},
       false,
       {cmdLine(u"unknown")},
       u"1406130.en",
       u"installeralways",
       std::nullopt,
       u"{\\rtf1 English}",
       false},
      {"the Flash acceptance wins over an unknown command-line id",
       {},
       false,
       {cmdLine(u"unknown"), flash(u"1404110.de", u"http://page"),
        flash(u"1406130.en", u"http://older")},
       u"1404110.de",
       u"installerflashcookie",
       u"http://page",
       u"{\\rtf1 Deutsch}",
       false},
      {"a known pre-acceptance wins over accept-always",
       {.acceptEulaAlways = true},
       true,
       {PreAccEULA(u"1406130.en", kMethodHardcoded, std::nullopt)},
       u"1406130.en",
       u"installerhardcoded",
       std::nullopt,
       u"{\\rtf1 English}",
       false},
      {"ids are compared exactly",
       {},
       false,
       {cmdLine(u"1406130.EN"), cmdLine(u"1406130")},
       nullptr,
       nullptr,
       std::nullopt,
       nullptr,
       false},
      {"silent without any acceptance",
       {},
       true,
       {cmdLine(u"")},
       nullptr,
       nullptr,
       std::nullopt,
       nullptr,
       true},
      {"silent accept-always",
       {.acceptEulaAlways = true},
       true,
       {},
       u"1406130.en",
       u"installeralways",
       std::nullopt,
       u"{\\rtf1 English}",
       false},
      {"nothing in an interactive run",
       {},
       false,
       {},
       nullptr,
       nullptr,
       std::nullopt,
       nullptr,
       false},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EarlyDecision early =
        decideEarly(c.switches, c.silent, c.preAcceptances, kLicences, englishDialog());
    EXPECT_EQ(early.noAcceptance, c.noAcceptance);
    if (!c.id) {
      EXPECT_FALSE(early.decision.has_value());
      continue;
    }
    ASSERT_TRUE(early.decision.has_value());
    EXPECT_EQ(early.decision->id, c.id);
    EXPECT_EQ(early.decision->method, c.method);
    EXPECT_EQ(early.decision->url, c.url);
    EXPECT_EQ(early.decision->text, c.text);
  }
}

TEST(EulaDecisionTest, EarlyDecisionLogsWhatItSaw) {
  quil::test::LogRecorder recorder;
  decideEarly({}, true, {cmdLine(u"X")}, kLicences, englishDialog());
  std::vector<quil::test::RecordedLog> records = recorder.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].message, (std::u16string(msg::licencePreAcceptances) +
                                 u"[PreAccEULA[id:X,method:installercmdline]]" +
                                 msg::knownLicenceIds + u"[1404110.de, 1406130.en]"));
  EXPECT_EQ(records.back().message, msg::silentRunWithoutAcceptanceEnds);
  for (const auto& record : records) EXPECT_EQ(record.level, kLogInfo);
}

TEST(EulaDecisionTest, DialogShowsTheDefaultLicence) {
  payload::settings::EulaDialog dialog = englishDialog();
  std::u16string shown;
  std::optional<EulaDecision> accepted =
      confirmByDialog(dialog, [&](const payload::settings::EulaDialog& d) {
        shown = d.licenceId;
        return true;
      });
  EXPECT_EQ(shown, u"1406130.en");
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->toString(), u"PreAccEULA[id:1406130.en,method:installerwindow]");
  EXPECT_EQ(accepted->text, u"{\\rtf1 English}");

  EXPECT_FALSE(confirmByDialog(dialog, [](const payload::settings::EulaDialog&) {
                 return false;
               }).has_value());
}

TEST(EulaDecisionTest, RecordCarriesTheAcceptance) {
  EulaDecision fromPage{u"1404110.de", u"installerflashcookie", u"http://page", u"rtf"};
  XmlElementPtr record = XmlElement::make(u"config");
  record->setAttribute(u"Broadcaster", u"true");
  recordAcceptance(fromPage, *record);
  EXPECT_EQ(record->toCompactString(),
            u"<config Broadcaster=true EulaAccepted=true EulaId=1404110.de "
            u"EulaMethod=installerflashcookie EulaFromUrl=\"http://page\"/>");

  // The dialog's acceptance has no page: no "EulaFromUrl", also when the template had one.
  EulaDecision fromDialog{u"1406130.en", u"installerwindow", std::nullopt, u"rtf"};
  XmlElementPtr fresh = XmlElement::make(u"config");
  // Planted so that the test fails if recordAcceptance merely skips a missing URL. It has to
  // remove the old attribute, or a window acceptance would be stored with a page it never came
  // from.
  fresh->setAttribute(u"EulaFromUrl", u"stale");
  recordAcceptance(fromDialog, *fresh);
  EXPECT_FALSE(fresh->hasAttribute(u"EulaFromUrl"));
  EXPECT_EQ(fresh->getAttribute(u"EulaMethod", u""), u"installerwindow");
  EXPECT_EQ(fresh->getAttribute(u"EulaAccepted", u""), u"true");
  EXPECT_EQ(fresh->getAttribute(u"EulaId", u""), u"1406130.en");
}

}  // namespace
}  // namespace quil::licence
