/*
 * Checks how a tree of elements is kept in the registry: attributes become text values, and
 * children become subkeys named by position and element name, such as "00 file". Many tests go
 * through roundTrip, which writes a tree with a journal, commits, reads it back and leaves the
 * keys in place for inspection. Others put values and keys there by hand to pin down what reading
 * ignores, what makes it fail, and what a rewrite leaves alone. The last test deletes subtrees and
 * lets the journal undo it.
 */
#include "footprint/registry_element_tree.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/errors.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"
#include "tests/common/printable_text.h"
#include "tests/win/registry_fixture.h"
#include "win/registry_value.h"

namespace quil::footprint {
namespace {

using win::test::TestRegistryKey;
using win::test::utf16Data;

using quil::test::narrow;

XmlElementPtr element(std::u16string_view name,
                      const std::vector<std::pair<std::u16string, std::u16string>>& attributes = {},
                      const std::vector<XmlElementPtr>& children = {}) {
  XmlElementPtr e = XmlElement::make(name);
  for (const auto& [n, v] : attributes) e->setAttribute(n, v);
  for (const auto& c : children) e->addChild(c);
  return e;
}

// Writes `tree` into a fresh key below the test key and reads it back.
XmlElementPtr roundTrip(const TestRegistryKey& test, const XmlElement& tree,
                        std::u16string_view below = u"tree") {
  // A second call with the same test key writes over what the first one left there, and the
  // rewriting tests depend on that. The element's name is passed to the read because the key does
  // not hold it.
  payload::InstallJournal journal;
  payload::JournaledKey key = journal.createKey(test.key().get(), below, win::kKeyWriteTree);
  writeElementTree(key, tree);
  key.close();
  journal.commit();
  win::RegistryKey readKey = openKey(test.key(), below, win::kKeyReadTree);
  return readElementTree(readKey, tree.name());
}

std::string compact(const XmlElementPtr& e) { return narrow(e->toCompactString()); }

TEST(RegistryElementTreeTest, OrderedSubKeyNames) {
  struct Case {
    const char16_t* name;
    bool ordered;
  };
  // The accepted form is at least two digits, one space and a valid element name without spaces.
  // So "007 x" passes, "7 x" has too few digits and "00 1x" has a name that starts with a digit.
  // "99999999999 x" has the right shape but is refused; its number does not fit in 32 bits.
  const std::vector<Case> cases = {
      {u"00 file", true}, {u"01 file", true},        {u"123 x", true},
      {u"007 x", true},   {u"10 a.b-c_d", true},     {u"00 \u00e9l\u00e9ment", true},
      {u"7 x", false},    {u"ab x", false},          {u"00x", false},
      {u"00 ", false},    {u"00 1x", false},         {u"00 a b", false},
      {u"-1 x", false},   {u" 00 x", false},         {u"", false},
      {u"other", false},  {u"99999999999 x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOrderedSubKeyName(c.name), c.ordered) << narrow(c.name);
  }
  // Numbers are padded to two digits but never cut: 9 gives "09", 123 stays "123".
  EXPECT_EQ(elementSubKeyName(0, u"file"), u"00 file");
  EXPECT_EQ(elementSubKeyName(9, u"group"), u"09 group");
  EXPECT_EQ(elementSubKeyName(10, u"file"), u"10 file");
  EXPECT_EQ(elementSubKeyName(123, u"x"), u"123 x");
}

TEST(RegistryElementTreeTest, StoresAttributesAsValuesAndChildrenAsNumberedKeys) {
  TestRegistryKey test;
  XmlElementPtr tree =
      element(u"config", {{u"InstallDir", u"C:\\Q S"}, {u"Language", u"da"}},
              {element(u"file", {{u"name", u"a.dll"}}), element(u"file", {{u"name", u"b.dll"}}),
               element(u"group", {}, {element(u"leaf", {{u"x", u""}})})});
  XmlElementPtr read = roundTrip(test, *tree);
  EXPECT_EQ(compact(read), compact(tree));
  EXPECT_EQ(test.subKeys(u"tree"),
            (std::vector<std::u16string>{u"00 file", u"01 file", u"02 group"}));
  EXPECT_EQ(test.subKeys(u"tree\\02 group"), (std::vector<std::u16string>{u"00 leaf"}));
  auto raw = test.rawValue(u"tree", u"InstallDir");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->first, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(raw->second, utf16Data(u"C:\\Q S"));
  EXPECT_EQ(test.rawValue(u"tree\\02 group\\00 leaf", u"x")->second, utf16Data(u""));
  // The element's own name comes from the caller.
  win::RegistryKey key = openKey(test.key(), u"tree", win::kKeyReadTree);
  EXPECT_EQ(readElementTree(key, u"e")->name(), u"e");
}

TEST(RegistryElementTreeTest, ChildrenAreOrderedByNumberNotByKeyName) {
  TestRegistryKey test;
  // The registry lists "100 c" before "11 c" and "99 c".
  XmlElementPtr tree = element(u"list");
  // 101 children give the numbers 0 to 100, the smallest count that needs a three-digit key.
  // Sorted as text, "100 even" would come right after "10 even", so a read that trusted the order
  // of the keys would fail the comparison below.
  for (int i = 0; i < 101; ++i) {
    tree->addChild(element(i % 2 ? u"odd" : u"even", {{u"i", TestRegistryKey::number(i)}}));
  }
  XmlElementPtr read = roundTrip(test, *tree);
  EXPECT_EQ(compact(read), compact(tree));
  EXPECT_TRUE(test.exists(u"tree\\100 even"));
  EXPECT_TRUE(test.exists(u"tree\\05 odd"));

  // Numbers with gaps, unpadded with more digits, written by hand.
  test.putText(u"gaps\\0040 b", u"n", u"2");
  test.putText(u"gaps\\03 a", u"n", u"1");
  test.putText(u"gaps\\900 c", u"n", u"3");
  win::RegistryKey key = openKey(test.key(), u"gaps", win::kKeyReadTree);
  // By number the order is 3, 40, 900. As text, "0040 b" would come before "03 a".
  EXPECT_EQ(compact(readElementTree(key, u"g")), "<g><a n=1 /><b n=2 /><c n=3 /></>");
}

TEST(RegistryElementTreeTest, ReadingIgnoresWhatIsNotOfTheFormat) {
  TestRegistryKey test;
  test.putText(u"tree", u"kept", u"yes");
  test.putText(u"tree", u"my value", u"not a name");
  test.putText(u"tree", u"", u"default value");
  test.putText(u"tree\\7 x", u"a", u"1");
  test.putText(u"tree\\ab x", u"a", u"2");
  test.putText(u"tree\\00 1bad", u"a", u"3");
  test.putText(u"tree\\plain", u"a", u"4");
  test.putText(u"tree\\007 x", u"a", u"5");
  win::RegistryKey key = openKey(test.key(), u"tree", win::kKeyReadTree);
  // Of the subkeys only "007 x" has the accepted form; the others are passed over without an
  // error, as is the value whose name contains a space.
  EXPECT_EQ(compact(readElementTree(key, u"e")), "<e kept=yes><x a=5 /></>");
}

TEST(RegistryElementTreeTest, ANonTextValueFailsTheRead) {
  struct Case {
    const char* what;
    std::u16string below;
    std::u16string name;
    DWORD type;
    Bytes data;
  };
  // Only plain REG_SZ is accepted; even expandable text is refused. The type counts before the
  // name does: "my value" is ignored when it holds text, but fails the read when it is binary. A
  // bad value in a child fails the read of the whole tree.
  const std::vector<Case> cases = {
      {"number", u"tree", u"count", REG_DWORD, {1, 0, 0, 0}},
      {"expandable text", u"tree", u"path", REG_EXPAND_SZ, utf16Data(u"%TEMP%\\x")},
      {"binary under a name that is no attribute", u"tree", u"my value", REG_BINARY, {1}},
      {"number in a child", u"tree\\00 child", u"n", REG_DWORD, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRegistryKey test;
    test.putText(u"tree", u"a", u"1");
    test.putValue(c.below, c.name, c.type, c.data);
    win::RegistryKey key = openKey(test.key(), u"tree", win::kKeyReadTree);
    try {
      readElementTree(key, u"e");
      ADD_FAILURE() << "no error";
    } catch (const IoError& error) {
      EXPECT_EQ(narrow(error.message()), "A registry entry did not have string type");
    }
  }
}

TEST(RegistryElementTreeTest, RewritingKeepsForeignDataAndDropsWhatIsGone) {
  TestRegistryKey test;
  XmlElementPtr big = element(u"e", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
  for (int i = 0; i < 12; ++i) {
    big->addChild(element(u"name", {{u"i", TestRegistryKey::number(i)}},
                          {element(u"sub", {{u"deep", u"yes"}})}));
  }
  roundTrip(test, *big);
  std::vector<std::u16string> twelve;
  // Builds the names "00 name" to "11 name" without elementSubKeyName, so the expectation does not
  // rest on the code under test.
  for (int i = 0; i < 12; ++i) {
    std::u16string name = TestRegistryKey::number(i);
    if (i < 10) name.insert(name.begin(), u'0');
    twelve.push_back(name + u" name");
  }
  EXPECT_EQ(test.subKeys(u"tree"), twelve);

  // Data of others in the same keys.
  test.putText(u"tree", u"my value", u"foreign");
  test.putText(u"tree\\other", u"v", u"foreign");
  test.putText(u"tree\\01 name", u"my value", u"foreign, in a child that stays");

  // The attributes are set as c, a and read back as a, c: the order in which they were set is not
  // kept.
  XmlElementPtr small = element(u"e", {{u"c", u"three"}, {u"a", u"one"}});
  for (int i = 0; i < 3; ++i) small->addChild(element(u"name", {{u"j", u"new"}}));
  XmlElementPtr read = roundTrip(test, *small);

  // Going from twelve children to three removes "03 name" to "11 name", while "other" stays
  // because it is not of the numbered form.
  EXPECT_EQ(test.subKeys(u"tree"),
            (std::vector<std::u16string>{u"00 name", u"01 name", u"02 name", u"other"}));
  EXPECT_FALSE(test.rawValue(u"tree", u"b"));
  EXPECT_EQ(test.rawValue(u"tree", u"my value")->second, utf16Data(u"foreign"));
  EXPECT_TRUE(test.rawValue(u"tree\\other", u"v"));
  // Updated in place: the foreign value of "01 name" survived, the dropped attribute "i" and
  // the child "00 sub" did not.
  EXPECT_TRUE(test.rawValue(u"tree\\01 name", u"my value"));
  EXPECT_FALSE(test.rawValue(u"tree\\01 name", u"i"));
  EXPECT_FALSE(test.exists(u"tree\\01 name\\00 sub"));
  EXPECT_EQ(compact(read), "<e a=one c=three><name j=new /><name j=new /><name j=new /></>");
}

TEST(RegistryElementTreeTest, AChildOfAnotherNameReplacesTheOldSubtree) {
  TestRegistryKey test;
  // Both children have position 0 but different names, so the new one does not overwrite "00 old".
  // The old key has to be deleted together with its child, or the next read would find two
  // elements numbered 0.
  roundTrip(test, *element(u"e", {}, {element(u"old", {}, {element(u"x")})}));
  XmlElementPtr read = roundTrip(test, *element(u"e", {}, {element(u"new", {{u"v", u"1"}})}));
  EXPECT_EQ(test.subKeys(u"tree"), (std::vector<std::u16string>{u"00 new"}));
  EXPECT_EQ(compact(read), "<e><new v=1 /></>");
}

TEST(RegistryElementTreeTest, TextContentIsNotStored) {
  TestRegistryKey test;
  XmlElementPtr tree =
      XmlReader::parse(u"<e a='1'>text<first/> more <second b='2'>inner</second></e>");
  XmlElementPtr read = roundTrip(test, *tree);
  // Only elements are counted: the text between them takes no number, so the second element is 01.
  EXPECT_EQ(test.subKeys(u"tree"), (std::vector<std::u16string>{u"00 first", u"01 second"}));
  EXPECT_EQ(compact(read), "<e a=1><first/><second b=2 /></>");
}

TEST(RegistryElementTreeTest, DeleteElementSubtree) {
  TestRegistryKey test;
  roundTrip(test,
            *element(u"e", {},
                     {element(u"a", {}, {element(u"b", {}, {element(u"c")})}), element(u"keep")}));
  // Added after the tree was written, so the undo can bring it back only if the deletion recorded
  // what was really in the registry.
  test.putText(u"tree\\00 a\\00 b", u"kept", u"for the undo");
  payload::InstallJournal journal;
  payload::JournaledKey top = journal.createKey(test.key().get(), u"", win::kKeyDeleteTree);
  deleteElementSubtree(top, u"tree\\00 a");  // not a subkey name of the ordered form
  EXPECT_TRUE(test.exists(u"tree\\00 a"));
  payload::JournaledKey key = journal.openKey(top, u"tree", win::kKeyDeleteTree);
  // The subtree is three keys deep. Windows does not delete a key that still has subkeys, so the
  // deletion has to work from "00 c" upwards.
  deleteElementSubtree(key, u"00 a");
  EXPECT_FALSE(test.exists(u"tree\\00 a"));
  EXPECT_TRUE(test.exists(u"tree\\01 keep"));

  // A foreign subkey is not descended into, so its parent cannot be deleted.
  test.makeKey(u"tree\\01 keep\\foreign");
  // The error reaches the caller, who must be ready for a subtree that cannot be removed.
  EXPECT_THROW(deleteElementSubtree(key, u"01 keep"), WindowsIoError);
  EXPECT_TRUE(test.exists(u"tree\\01 keep\\foreign"));
  deleteElementSubtree(key, u"plain");  // not of the form: nothing happens, no error

  // Each deletion was a change of the journal: the undo puts the subtree back with its values.
  key.close();
  // Undo takes the place of commit here, and the handle on "tree" is closed before it runs.
  journal.undo();
  EXPECT_TRUE(test.exists(u"tree\\00 a\\00 b\\00 c"));
  EXPECT_EQ(test.rawValue(u"tree\\00 a\\00 b", u"kept")->second, utf16Data(u"for the undo"));
}

}  // namespace
}  // namespace quil::footprint
