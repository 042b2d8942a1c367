#include "app/switch_map.h"

#include <gtest/gtest.h>

#include "app/run_mode.h"

namespace quil::app {
namespace {

// One row: the arguments to parse, the name to look up, and the value expected, where nullopt
// means the switch must be absent.
struct SwitchCase {
  std::vector<std::u16string> arguments;
  std::u16string name;
  std::optional<std::u16string> value;
};

// The rows fix the rules: a leading dash makes a switch, the first colon ends its name, so later
// colons and spaces belong to the value, and the last of several equal names wins. A lone "-" is a
// switch with an empty name, while an empty argument is none.
TEST(ParseSwitchesTest, Table) {
  const SwitchCase cases[] = {
      {{u"-silent"}, u"silent", u""},
      {{u"-silent", u"-silent"}, u"silent", u""},
      {{u"-inv:web", u"-inv:applet"}, u"inv", u"applet"},
      {{u"-eulaacceptedurl:http://host.example/a:b"},
       u"eulaacceptedurl",
       u"http://host.example/a:b"},
      {{u"-:value"}, u"", u"value"},
      {{u"-"}, u"", u""},
      {{u"silent"}, u"silent", std::nullopt},
      {{u"-Silent"}, u"silent", std::nullopt},
      {{u"-Silent"}, u"Silent", u""},
      {{u"-eulaaccepted:"}, u"eulaaccepted", u""},
      {{u"-a: spaced value "}, u"a", u" spaced value "},
      {{u""}, u"", std::nullopt},
  };
  for (const SwitchCase& c : cases) {
    SwitchMap map = parseSwitches(c.arguments);
    // The failure text reads arguments[0], so a row needs at least one argument.
    EXPECT_EQ(map.get(c.name), c.value)
        << "first argument: " << std::string(c.arguments[0].begin(), c.arguments[0].end());
  }
}

TEST(ParseSwitchesTest, AbsentDiffersFromEmpty) {
  SwitchMap map = parseSwitches({u"-logfile", u"word"});
  EXPECT_TRUE(map.has(u"logfile"));
  EXPECT_EQ(map.get(u"logfile"), std::u16string());
  EXPECT_FALSE(map.has(u"word"));
  EXPECT_EQ(map.get(u"silent"), std::nullopt);
  // "word" has no dash and is dropped, not taken as the value of "-logfile" before it.
  EXPECT_EQ(map.entries().size(), 1u);
}

TEST(RunModeTest, EachFlagFromItsSwitch) {
  // No switches must equal a default RunMode, so a new field's default has to agree with what
  // deriveRunMode gives here.
  EXPECT_EQ(deriveRunMode(parseSwitches({})), RunMode{});
  RunMode all =
      deriveRunMode(parseSwitches({u"-uninstall", u"-silent", u"-installonly", u"-pminstall",
                                   u"-restarted", u"-promptafteruninstall"}));
  EXPECT_EQ(all.action, RunAction::kUninstall);
  EXPECT_TRUE(all.silent && all.installOnly && all.protectedModeInstall && all.restarted &&
              all.promptAfterUninstall);
  // A value does not matter; presence does. Capitals are other switches.
  RunMode valued = deriveRunMode(parseSwitches({u"-silent:no", u"-Uninstall"}));
  EXPECT_TRUE(valued.silent);
  EXPECT_EQ(valued.action, RunAction::kInstall);
}

TEST(ParseSwitchesTest, LoggedTextInNameOrder) {
  // The order follows the names, not the arguments, and a switch with an empty value prints
  // without a colon.
  EXPECT_EQ(switchesText(parseSwitches({u"-silent", u"-inv:applet", u"-eulaaccepted:X"})),
            u"{eulaaccepted:X, inv:applet, silent}");
  EXPECT_EQ(switchesText(parseSwitches({u"-x:"})), u"{x}");
  EXPECT_EQ(switchesText(SwitchMap()), u"{}");
}

// The licence code sees the command line only through these fields of the run mode; the run's
// silent flag is the mode's own, of which the licence fields keep no copy.
TEST(RunModeTest, LicenceSwitchesFromTheirSwitches) {
  SwitchMap given = parseSwitches({u"-eulaaccepted:lic:1", u"-inv:applet", u"-eulaacceptedurl:",
                                   u"-accepteulaalways:no", u"-silent"});
  RunMode mode = deriveRunMode(given);
  const licence::LicenceSwitches& all = mode.licence;
  EXPECT_EQ(all.eulaAccepted, u"lic:1");
  EXPECT_EQ(all.invoker, u"applet");
  EXPECT_EQ(all.eulaAcceptedUrl, u"");
  EXPECT_TRUE(all.acceptEulaAlways);
  EXPECT_TRUE(mode.silent);
  EXPECT_EQ(all.loggedText, switchesText(given));

  SwitchMap other = parseSwitches({u"-EulaAccepted:X", u"-Inv:applet", u"-AcceptEulaAlways"});
  licence::LicenceSwitches none = deriveRunMode(other).licence;
  EXPECT_EQ(none.eulaAccepted, std::nullopt);
  EXPECT_EQ(none.invoker, std::nullopt);
  EXPECT_EQ(none.eulaAcceptedUrl, std::nullopt);
  EXPECT_FALSE(none.acceptEulaAlways);
}

}  // namespace
}  // namespace quil::app
