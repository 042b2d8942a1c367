/*
 * Checks XML names, elements and source positions. Elements are built in memory through shared
 * pointers, then queried by name, cloned or printed in a compact form that makes whole trees easy
 * to compare. The tests on misuse install a log recorder first and read back what the element code
 * logged.
 */
#include "support/xml_element.h"

#include <gtest/gtest.h>

#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"
#include "tests/common/printable_text.h"

namespace quil {
namespace {

using quil::test::LogRecorder;

using quil::test::narrow;

// The second name is put together at run time so that its text starts out as a different string
// object. Equal addresses of text() then show that equal names share one stored string; case still
// counts.
TEST(XmlNameTest, EqualNamesAreOneObject) {
  XmlName a(u"setting");
  std::u16string built = u"sett";
  built += u"ing";
  XmlName b(built);
  EXPECT_TRUE(a == b);
  EXPECT_EQ(&a.text(), &b.text());
  EXPECT_FALSE(a == XmlName(u"Setting"));
  EXPECT_EQ(XmlElement(u"x").nameId(), XmlElement(u"x").nameId());
}

// Setting y again changes its value but keeps it at index 0, ahead of x. Removing y moves x to the
// front, and a second removal reports false.
TEST(XmlElementTest, AttributesKeepInsertionOrderAndReplaceInPlace) {
  XmlElement e(u"e");
  e.setAttribute(u"y", u"2");
  e.setAttribute(u"x", u"1");
  e.setAttribute(u"y", u"3");
  ASSERT_EQ(e.attributes().size(), 2u);
  EXPECT_EQ(narrow(e.attributes()[0].name.text()), "y");
  EXPECT_EQ(narrow(e.attributes()[0].value), "3");
  EXPECT_EQ(narrow(e.attributes()[1].name.text()), "x");
  EXPECT_TRUE(e.hasAttribute(u"x"));
  EXPECT_FALSE(e.hasAttribute(u"z"));
  EXPECT_EQ(narrow(e.getAttribute(u"x", u"d")), "1");
  EXPECT_EQ(narrow(e.getAttribute(u"z", u"d")), "d");
  EXPECT_FALSE(e.getAttribute(u"z").has_value());
  // An empty value is not a missing attribute: the form without a default returns an empty string
  // here and no value for z.
  e.setAttribute(u"empty", u"");
  ASSERT_TRUE(e.getAttribute(u"empty").has_value());
  EXPECT_TRUE(e.getAttribute(u"empty")->empty());
  EXPECT_TRUE(e.removeAttribute(u"y"));
  EXPECT_FALSE(e.removeAttribute(u"y"));
  EXPECT_EQ(narrow(e.attributes()[0].name.text()), "x");
}

// The text node counts among the four children but matches no element name. Lookups return the
// very objects that were added, in the order of adding.
TEST(XmlElementTest, ChildrenByName) {
  auto root = XmlElement::make(u"root");
  auto a1 = XmlElement::make(u"a");
  auto b = XmlElement::make(u"b");
  auto a2 = XmlElement::make(u"a");
  root->addChild(a1);
  root->addChild(XmlElement::makeText(u"t"));
  root->addChild(b);
  root->addChild(a2);
  EXPECT_EQ(root->children().size(), 4u);
  EXPECT_EQ(root->firstChild(u"a"), a1);
  EXPECT_EQ(root->firstChild(u"b"), b);
  EXPECT_EQ(root->firstChild(u"c"), nullptr);
  std::vector<XmlElementPtr> as = root->children(u"a");
  ASSERT_EQ(as.size(), 2u);
  EXPECT_EQ(as[0], a1);
  EXPECT_EQ(as[1], a2);
  EXPECT_TRUE(root->children(u"c").empty());
}

// The kind of a node shows in its name: text nodes are called <pcdata>, and a leading question
// mark makes a processing instruction. A plain element has no text of its own, which differs from
// empty text.
TEST(XmlElementTest, TextAndSpecialNodes) {
  auto t = XmlElement::makeText(u"hello");
  EXPECT_TRUE(t->isText());
  EXPECT_EQ(narrow(t->name()), "<pcdata>");
  ASSERT_TRUE(t->text().has_value());
  EXPECT_EQ(narrow(*t->text()), "hello");
  XmlElement e(u"e");
  EXPECT_FALSE(e.isText());
  EXPECT_FALSE(e.text().has_value());
  XmlElement pi(u"?target");
  EXPECT_TRUE(pi.isProcessingInstruction());
  EXPECT_FALSE(e.isProcessingInstruction());
}

TEST(XmlElementTest, ReservedNameIsLoggedAndMadeAnyway) {
  // The recorder must exist before the elements, since the log entry is written during
  // construction. The name <pcdata> has the same bracketed form as <odd> but is accepted silently.
  quil::test::LogRecorder log;
  XmlElement ok(u"fine");
  XmlElement text(u"<pcdata>");
  EXPECT_TRUE(log.records().empty());
  XmlElement reserved(u"<odd>");
  EXPECT_EQ(narrow(reserved.name()), "<odd>");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].level, kLogError);
  EXPECT_EQ(narrow(log.records()[0].message), "{%]w7Z<odd>{%]ZAC\n");
}

// The check comes before the insertion, so after the exception the child list is still empty.
TEST(XmlElementTest, AddingNullChildFailsTheCheck) {
  quil::test::LogRecorder log;
  XmlElement e(u"e");
  EXPECT_THROW(e.addChild(nullptr), AssertionError);
  EXPECT_TRUE(e.children().empty());
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(narrow(log.records()[0].message), "{%]r+u");
}

TEST(XmlElementTest, ValidNames) {
  // Some characters may follow but not lead: U+0301 and U+2160 pass after a letter and fail in
  // first place. Pairs must be judged as one code point, as U+20000 is valid and U+1F600 is not; a
  // lone surrogate is refused.
  struct Case {
    std::u16string text;
    bool valid;
  } cases[] = {
      {u"a", true},
      {u"_x", true},
      {u":ns:a", true},
      {u"a-b.c_d:9", true},
      {u"\u00e9t\u00e9", true},
      {u"\u4e2d\u6587", true},
      {u"a\u0301", true},
      {u"x\u0663", true},
      {u"x\u2160", true},
      {u"\U00020000x", true},
      {u"", false},
      {u"1a", false},
      {u"-a", false},
      {u".a", false},
      {u"a b", false},
      {u"a=b", false},
      {u"\u0301a", false},
      {u"\u2160", false},
      {u"a\u00a0", false},
      {u"a\U0001F600", false},
      {u"my value", false},
      {u"\xd800", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XmlElement::isValidName(c.text), c.valid) << narrow(c.text);
  }
}

TEST(XmlElementTest, ShallowAndDeepClone) {
  auto root = XmlElement::make(u"root");
  root->setAttribute(u"k", u"v");
  root->setPosition(XmlPosition{std::make_shared<const std::u16string>(u"f.xml"), 7});
  auto child = XmlElement::make(u"child");
  child->addChild(XmlElement::makeText(u"inner"));
  root->addChild(child);

  // A shallow clone takes over the attributes and the position but no children.
  XmlElementPtr shallow = root->clone(false);
  EXPECT_NE(shallow, root);
  EXPECT_EQ(narrow(shallow->getAttribute(u"k", u"")), "v");
  EXPECT_TRUE(shallow->children().empty());
  ASSERT_TRUE(shallow->position().has_value());
  EXPECT_EQ(narrow(shallow->position()->text()), "f.xml:7");

  XmlElementPtr deep = root->clone(true);
  ASSERT_EQ(deep->children().size(), 1u);
  EXPECT_NE(deep->children()[0], child);
  // The compact form writes attribute values without quotes and closes each element with a bare
  // </>, so one string covers names, attributes, text and nesting.
  EXPECT_EQ(narrow(deep->toCompactString()), "<root k=v><child>inner</></>");
  // The copy is independent of the original.
  deep->setAttribute(u"k", u"changed");
  deep->children()[0]->setAttribute(u"new", u"1");
  EXPECT_EQ(narrow(root->toCompactString()), "<root k=v><child>inner</></>");
}

// The clone has to remember which elements it has already copied. With a holding b and b holding
// a, plain recursion would not end; here the link back from the copied b must lead to the copied
// a, not to the original.
TEST(XmlElementTest, DeepCloneOfCycleKeepsTheCycle) {
  quil::test::LogRecorder log;
  auto a = XmlElement::make(u"a");
  auto b = XmlElement::make(u"b");
  a->addChild(b);
  b->addChild(a);
  XmlElementPtr copy = a->clone(true);
  ASSERT_EQ(copy->children().size(), 1u);
  ASSERT_EQ(copy->children()[0]->children().size(), 1u);
  EXPECT_EQ(copy->children()[0]->children()[0], copy);
  // Break the cycles so that the trees are released.
  b->clearChildren();
  // Emptying one element of the loop is enough, as it cuts the only link back to the start.
  copy->children()[0]->clearChildren();
}

// A position prints as source and line joined by a colon. A null source is allowed and gets a
// fixed text in place of the file name.
TEST(XmlPositionTest, TextForm) {
  XmlPosition p{std::make_shared<const std::u16string>(u"C:\\dir\\module.xml"), 12};
  EXPECT_EQ(narrow(p.text()), "C:\\dir\\module.xml:12");
  XmlPosition none{nullptr, 3};
  EXPECT_EQ(narrow(none.text()), "Unspecified XML stream:3");
}

}  // namespace
}  // namespace quil
