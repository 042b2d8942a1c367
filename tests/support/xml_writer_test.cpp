#include <gtest/gtest.h>

#include "support/text_codecs.h"
#include "support/xml_element.h"
#include "tests/common/log_recorder.h"
#include "tests/common/printable_text.h"

namespace quil {
namespace {

using quil::test::LogRecorder;

using quil::test::narrow;

// Attributes are set and children added in the order given. The stored-order and compact
// expectations depend on that.
XmlElementPtr element(
    std::u16string_view name,
    std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> attributes = {},
    std::initializer_list<XmlElementPtr> children = {}) {
  auto e = XmlElement::make(name);
  for (const auto& [n, v] : attributes) e->setAttribute(n, v);
  for (const XmlElementPtr& c : children) e->addChild(c);
  return e;
}

XmlElementPtr text(std::u16string_view t) { return XmlElement::makeText(std::u16string(t)); }

// write appends to its argument, so the string starts empty here. Tests that need text before the
// element or a start column call write directly.
std::string written(const XmlElement& e, std::uint32_t options) {
  std::u16string out;
  e.write(out, options);
  return narrow(out);
}

// Double quotes are the default. A value with only double quotes switches to single ones (a"b),
// and one with both kinds keeps double quotes and escapes the inner ones. The value é" is also
// escaped rather than switched. Line feed, tab and carriage return become numeric references,
// while > stays as it is. With kXmlBareValues, an empty value and values with a space or slash are
// still quoted.
TEST(XmlWriterTest, AttributeValueQuoting) {
  struct Case {
    std::u16string value;
    std::uint32_t options;
    std::string expected;
  } cases[] = {
      {u"plain text", 0, "<e v=\"plain text\"/>"},
      {u"a\"b", 0, "<e v='a\"b'/>"},
      {u"a\"b'c", 0, "<e v=\"a&quot;b'c\"/>"},
      {u"it's", 0, "<e v=\"it's\"/>"},
      {u"a<b", 0, "<e v=\"a&lt;b\"/>"},
      {u"a&b", 0, "<e v=\"a&amp;b\"/>"},
      {u"a>b", 0, "<e v=\"a>b\"/>"},
      {u"line\nbreak", 0, "<e v=\"line&#10;break\"/>"},
      {u"tab\there", 0, "<e v=\"tab&#9;here\"/>"},
      {u"cr\rhere", 0, "<e v=\"cr&#13;here\"/>"},
      {u"\u00e9t\u00e9", 0, "<e v=\"\u00e9t\u00e9\"/>"},
      {u"\u00e9\"", 0, "<e v=\"\u00e9&quot;\"/>"},
      {u"\u00e9", kXmlAsciiOnly, "<e v=\"&#233;\"/>"},
      {u"", 0, "<e v=\"\"/>"},
      {u"", kXmlBareValues, "<e v=\"\"/>"},
      {u"1.5:a+b-c_d~", kXmlBareValues, "<e v=1.5:a+b-c_d~ />"},
      {u"a b", kXmlBareValues, "<e v=\"a b\"/>"},
      {u"a/b", kXmlBareValues, "<e v=\"a/b\"/>"},
  };
  for (const Case& c : cases) {
    auto e = element(u"e", {{u"v", c.value}});
    EXPECT_EQ(written(*e, c.options), c.expected) << narrow(c.value);
  }
}

TEST(XmlWriterTest, TextEscaping) {
  struct Case {
    std::u16string text;
    std::uint32_t options;
    std::string expected;
  } cases[] = {
      {u"a<b>&c\"d'e", 0, "a&lt;b&gt;&amp;c\"d'e"},
      {u"cr\rlf\ntab\t", 0, "cr&#13;lf\ntab\t"},
      {u"lf\n", kXmlCrLf, "lf\r\n"},
      {u"\x01\x1f", 0, "&#1;&#31;"},
      {u"\u007f\u0085\u00a0", 0, "&#127;&#133;&#160;"},
      {u"\u00a1\u20ac", 0, "\u00a1\u20ac"},
      {u"\u20ac", kXmlAsciiOnly, "&#x20ac;"},
      {u"\u00e9", kXmlAsciiOnly, "&#233;"},
      {u"\u2028\u200b\u3000", 0, "&#x2028;&#x200b;&#x3000;"},              // Zl, Cf, Zs
      {u"\ue000\ufff0\uffff\u0378", 0, "&#xe000;&#xfff0;&#xffff;&#888;"},  // Co, range, Cn
      {u"e\u0301", 0, "e\u0301"},                                          // Mn below U+F000
      {u"\U0001F600", 0, "\U0001F600"},                                    // a pair taken together
      {u"\U0001F600", kXmlAsciiOnly, "&#x1f600;"},
      {u"\U000E0001", 0, "&#xe0001;"},  // Cf outside the BMP
      {u"\xd800x", 0, "&#xd800;x"},     // lone surrogate
      {u"\U000E0100", 0, "&#xe0100;"},  // Mn above U+F000
  };
  for (const Case& c : cases) {
    // The text is the only child, so the writer adds no line break or indent around it, and the
    // expected text can simply be put between the tags.
    auto e = element(u"e", {}, {text(c.text)});
    EXPECT_EQ(written(*e, c.options), "<e>" + c.expected + "</e>") << narrow(c.text);
  }
}

TEST(XmlWriterTest, AttributesSortedByNameUnlessStoredOrder) {
  auto e = element(u"e", {{u"y", u"2"}, {u"x", u"1"}, {u"Z", u"0"}});
  // The order goes by character code, not alphabet: Z (0x5A) comes before x (0x78).
  EXPECT_EQ(written(*e, 0), "<e Z=\"0\" x=\"1\" y=\"2\"/>");
  EXPECT_EQ(written(*e, kXmlStoredOrder), "<e y=\"2\" x=\"1\" Z=\"0\"/>");
}

TEST(XmlWriterTest, IndentedForm) {
  // The tree has an empty element, a nested one and one with mixed content. In the last, the
  // spaces belong to the text, so layout must not add any there.
  auto tree = element(u"root", {{u"a", u"1"}},
                      {element(u"one"), element(u"two", {}, {element(u"deep")}),
                       element(u"mixed", {}, {text(u"t "), element(u"b"), text(u" ")})});
  EXPECT_EQ(written(*tree, 0),
            "<root a=\"1\">\n"
            "  <one/>\n"
            "  <two>\n"
            "    <deep/>\n"
            "  </two>\n"
            "  <mixed>t <b/> </mixed>\n"
            "</root>");
  // kXmlNoIndent drops only the leading spaces. The line breaks remain, here as CR LF.
  EXPECT_EQ(written(*tree, kXmlCrLf | kXmlNoIndent),
            "<root a=\"1\">\r\n<one/>\r\n<two>\r\n<deep/>\r\n</two>\r\n<mixed>t <b/> </mixed>\r\n"
            "</root>");
  EXPECT_EQ(written(*tree, kXmlSingleLine | kXmlShortEndTags),
            "<root a=\"1\"><one/><two><deep/></><mixed>t <b/> </></>");
  // Without empty tags, a childless element puts its end tag on a new line at its own depth. This
  // holds even inside mixed content: b is two levels down, so its end tag is at column 4.
  EXPECT_EQ(written(*tree, kXmlNoEmptyTags),
            "<root a=\"1\">\n"
            "  <one>\n"
            "  </one>\n"
            "  <two>\n"
            "    <deep>\n"
            "    </deep>\n"
            "  </two>\n"
            "  <mixed>t <b>\n"
            "    </b> </mixed>\n"
            "</root>");
  EXPECT_EQ(written(*element(u"e"), kXmlNoEmptyTags | kXmlSingleLine), "<e></e>");
}

TEST(XmlWriterTest, IndentationAtAGivenColumn) {
  auto tree = element(u"a", {}, {element(u"b")});
  std::u16string out = u"x";
  // The column applies to later lines only. The start tag follows the existing x directly, the
  // child goes to 4 + 2 = 6 and the end tag returns to 4.
  tree->write(out, 0, 4);
  EXPECT_EQ(narrow(out), "x<a>\n      <b/>\n    </a>");
}

TEST(XmlWriterTest, ElementAfterTextFollowsDirectly) {
  // Only an element that does not follow text starts a new line. So word sticks to x, y sticks to
  // word, and z, which follows an element, gets its own line.
  auto tree = element(u"p", {}, {element(u"x"), text(u"word"), element(u"y"), element(u"z")});
  EXPECT_EQ(written(*tree, 0), "<p>\n  <x/>word<y/>\n  <z/>\n</p>");
}

TEST(XmlWriterTest, LongAttributeListsBreakLines) {
  std::u16string value(36, u'v');  // name "aN" + "=" + quoted value: 40 characters
  auto e = element(u"e", {{u"a1", value}, {u"a2", value}, {u"a3", value}});
  std::string v = narrow(value);
  // Each attribute that would overrun the width starts a new line, four columns in from the
  // element. kXmlSingleLine turns this off however long the line gets.
  EXPECT_EQ(written(*e, 0), "<e a1=\"" + v + "\"\n    a2=\"" + v + "\"\n    a3=\"" + v + "\"/>");
  EXPECT_EQ(written(*e, kXmlSingleLine), "<e a1=\"" + v + "\" a2=\"" + v + "\" a3=\"" + v + "\"/>");
  // Nested at 2 columns, the continuation lines are indented by 6.
  auto parent = element(u"p", {}, {e});
  EXPECT_EQ(written(*parent, 0),
            "<p>\n  <e a1=\"" + v + "\"\n      a2=\"" + v + "\"\n      a3=\"" + v + "\"/>\n</p>");
  // Short attributes stay on one line up to the width.
  auto shortOnes = element(u"e", {{u"a", u"1"}, {u"b", u"2"}});
  EXPECT_EQ(written(*shortOnes, 0), "<e a=\"1\" b=\"2\"/>");
}

TEST(XmlWriterTest, BreakOnlyWhenItGainsOverTheContinuationIndent) {
  // A first attribute that is too long moves to a continuation line as well.
  std::u16string value(84, u'v');
  auto e = element(u"e", {{u"aaa", value}});
  EXPECT_EQ(written(*e, 0), "<e\n    aaa=\"" + narrow(value) + "\"/>");
  // Deep down, a short attribute stays where it is: breaking would not make the line shorter.
  auto bare = element(u"e", {{u"a", u"1"}});
  std::u16string out;
  // The element starts at column 80, so a continuation line would start at 84. The three
  // characters of a=1 stay on the line, while the five of a=123 below are moved.
  bare->write(out, kXmlBareValues, 80);
  EXPECT_EQ(narrow(out), "<e a=1 />");
  // write appends, so the first result must be cleared before the buffer is used again.
  out.clear();
  element(u"e", {{u"a", u"123"}})->write(out, kXmlBareValues, 80);
  EXPECT_EQ(narrow(out), "<e\n" + std::string(84, ' ') + "a=123 />");
}

TEST(XmlWriterTest, SummaryShortensRunsOfEqualNames) {
  auto root = element(u"r");
  // Six equal names give three written and 6 - 3 = 3 counted. The run of exactly three below gets
  // no count line, and the run of four gets one for the single element left over.
  for (int i = 0; i < 6; ++i) root->addChild(element(u"item"));
  root->addChild(element(u"other"));
  for (int i = 0; i < 3; ++i) root->addChild(element(u"three"));
  for (int i = 0; i < 4; ++i) root->addChild(element(u"four"));
  EXPECT_EQ(narrow(root->toSummaryString()),
            "<r>\n"
            "  <item/>\n  <item/>\n  <item/>\n"
            "  ...3 more nodes with name 'item'...\n"
            "  <other/>\n"
            "  <three/>\n  <three/>\n  <three/>\n"
            "  <four/>\n  <four/>\n  <four/>\n"
            "  ...1 more nodes with name 'four'...\n"
            "</r>");
  // Without the option every child is written.
  EXPECT_EQ(root->toString().find(u"more nodes"), std::u16string::npos);
}

TEST(XmlWriterTest, TheThreeTextForms) {
  auto e = element(u"e", {{u"y", u"2"}, {u"x", u"1"}}, {element(u"c")});
  // The compact form keeps stored order, so y comes before x, and it uses bare values, one line
  // and short end tags.
  EXPECT_EQ(narrow(e->toCompactString()), "<e y=2 x=1><c/></>");
  EXPECT_EQ(narrow(e->toString()), "<e x=\"1\" y=\"2\">\n  <c/>\n</e>");
  std::u16string appended = u"[";
  e->appendTo(appended);
  EXPECT_EQ(narrow(appended), "[<e x=\"1\" y=\"2\">\n  <c/>\n</e>");
  // A bare value is followed by a space before the slash, which keeps the slash apart from the
  // value. After a closing quote or before a plain > there is none.
  EXPECT_EQ(narrow(element(u"e", {{u"x", u"1"}})->toCompactString()), "<e x=1 />");
  EXPECT_EQ(narrow(element(u"e", {{u"x", u"a b"}})->toCompactString()), "<e x=\"a b\"/>");

  // Only toString and toSummaryString trim.
  auto spaced = text(u"  padded \n");
  EXPECT_EQ(narrow(spaced->toString()), "padded");
  EXPECT_EQ(narrow(spaced->toSummaryString()), "padded");
  EXPECT_EQ(narrow(spaced->toCompactString()), "  padded \n");
  std::u16string raw;
  spaced->appendTo(raw);
  EXPECT_EQ(narrow(raw), "  padded \n");
}

TEST(XmlWriterTest, LoggedElementWritesItsIndentedForm) {
  quil::test::LogRecorder log;
  auto e = element(u"e", {{u"k", u"v"}}, {element(u"c")});
  quil::log(*e, kLogInfo, u"tag");
  // Stops the test if nothing was recorded, since the next line reads the first record.
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(narrow(log.records()[0].message), "<e k=\"v\">\n  <c/>\n</e>");
}

TEST(XmlWriterTest, ProcessingInstructionNode) {
  auto pi = element(u"?style", {{u"data", u"href=\"a.css\""}});
  EXPECT_EQ(narrow(pi->toString()), "<?style data='href=\"a.css\"'/>");
}

TEST(XmlWriterTest, CycleIsWrittenOnceAndLogged) {
  quil::test::LogRecorder log;
  auto a = element(u"a");
  auto b = element(u"b", {{u"k", u"v"}});
  a->addChild(b);
  b->addChild(a);
  // The writer goes from a into b and meets a again while a is still open. It writes a marker in
  // place of the second a, closes both elements normally and logs one error.
  EXPECT_EQ(narrow(a->toCompactString()), "<a><b k=v><a/CYCLE/></></>");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(narrow(log.records()[0].message), "{%]4lQ");
  EXPECT_EQ(narrow(*log.records()[0].tag), "{%]jEO");
  EXPECT_EQ(log.records()[0].level, kLogError);
  // The same element twice side by side is no cycle.
  auto shared = element(u"s");
  // Only an element inside itself counts as a cycle. Here the first s is finished before the
  // second begins, so the record count stays at 1.
  auto twice = element(u"t", {}, {shared, shared});
  EXPECT_EQ(narrow(twice->toCompactString()), "<t><s/><s/></>");
  EXPECT_EQ(log.records().size(), 1u);
  // Takes a out of b again, so the two elements no longer refer to each other when the test ends.
  b->clearChildren();
}

}  // namespace
}  // namespace quil
