#include "win/registry_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "common/log_recorder.h"
#include "support/errors.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/win/registry_fixture.h"
#include "win/registry_value.h"
#include "win/system_error.h"

namespace quil::win {
namespace {

using test::TestRegistryKey;
using test::utf16Data;

std::string narrow(std::u16string_view text) { return encodeUtf8String(text); }

// Runs `action` and returns the code of the WindowsIoError it raised (0 when none).
template <typename Action>
std::uint32_t failureCode(Action action) {
  // Only WindowsIoError is turned into a code. Another exception type escapes to the test and
  // fails it, so a wrong error class cannot pass as a wrong number.
  try {
    action();
  } catch (const WindowsIoError& error) {
    return error.code();
  }
  return 0;
}

// Every name that `enumerate` (valueName or subKeyName) gives for the key, sorted.
template <typename Enumerate>
std::vector<std::u16string> sortedNames(Enumerate enumerate, const RegistryKey& key) {
  // Asks for index 0, 1, 2 and so on until the call gives no name. The end is the missing optional
  // and not an empty text, because the default value of a key has the empty name and is a real
  // result.
  std::vector<std::u16string> names;
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = enumerate(key, index);
    if (!name) break;
    names.push_back(*name);
  }
  // The registry promises no order for the names, so they are sorted before being compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Byte i is (i * 7 + 1) modulo 256: 1, 8, 15, up to 253 at i = 36 and then 4 at i = 37. The
// sequence repeats only after 256 bytes, so data that is shifted or filled with zeros at the end
// does not compare equal.
Bytes filled(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return data;
}

TEST(RegistryValueTest, Encodings) {
  // Each unit is stored low byte first and one zero unit closes the text, so "ab" takes six bytes
  // and the empty text still takes two.
  EXPECT_EQ(RegistryValue::fromString(u"ab").data, (Bytes{'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(RegistryValue::fromString(u"ab").type, 1u);
  EXPECT_EQ(RegistryValue::fromString(u"").data, (Bytes{0, 0}));
  // U+20AC becomes AC 20 and U+00E9 becomes E9 00; a detour through UTF-8 or a code page would
  // give other bytes.
  EXPECT_EQ(RegistryValue::fromString(u"\u00e9\u20ac").data, (Bytes{0xE9, 0, 0xAC, 0x20, 0, 0}));
  EXPECT_EQ(RegistryValue::fromDword(0x01020304).data, (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(RegistryValue::fromDword(0xFFFFFFFF).data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(RegistryValue::fromDword(1).type, 4u);
}

// Written through the layer, checked with the raw registry functions, read back through the
// layer. The sizes around 36 bytes are where the first read buffer is just too small or full.
TEST(RegistryValueTest, EveryTypeRoundTrips) {
  TestRegistryKey test;
  struct Case {
    const char16_t* name;
    RegistryValue value;
  };
  // The empty name addresses the default value of the key. The multi text is built with an
  // explicit length of 4, since a plain literal would end at its first zero; utf16Data then adds
  // one more zero unit, which makes five units or ten bytes.
  const std::vector<Case> cases = {
      {u"text", RegistryValue::fromString(u"C:\\Program Files\\Quillavon")},
      {u"empty text", RegistryValue::fromString(u"")},
      {u"", RegistryValue::fromString(u"the default value")},
      {u"long text", RegistryValue::fromString(std::u16string(3000, u'x'))},
      {u"number", RegistryValue::fromDword(0x80000001)},
      {u"expandable", RegistryValue{REG_EXPAND_SZ, utf16Data(u"%TEMP%\\x")}},
      {u"binary 0", RegistryValue{REG_BINARY, {}}},
      {u"binary 35", RegistryValue{REG_BINARY, filled(35)}},
      {u"binary 36", RegistryValue{REG_BINARY, filled(36)}},
      {u"binary 37", RegistryValue{REG_BINARY, filled(37)}},
      {u"binary 40", RegistryValue{REG_BINARY, filled(40)}},
      {u"binary 100000", RegistryValue{REG_BINARY, filled(100000)}},
      {u"multi", RegistryValue{REG_MULTI_SZ, utf16Data(std::u16string(u"a\0b\0", 4))}},
  };
  // All values are written before the first is read, so a write that disturbed another value of
  // the same key would show.
  for (const auto& c : cases) c.value.write(test.key(), c.name);
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.name));
    auto raw = test.rawValue(u"", c.name);
    // The lines below dereference `raw`, so a missing value has to end the test here.
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->first, c.value.type);
    EXPECT_EQ(raw->second, c.value.data);
    RegistryValue read = RegistryValue::read(test.key(), c.name);
    EXPECT_EQ(read.type, c.value.type);
    EXPECT_EQ(read.data, c.value.data);
    std::uint32_t type = 0;
    // The result is an optional: a value that was not found would compare unequal even to the
    // empty data of "binary 0".
    EXPECT_EQ(queryValue(test.key(), std::u16string_view(c.name), &type), c.value.data);
    EXPECT_EQ(type, c.value.type);
  }
}

RegistryValue value(std::uint32_t type, Bytes data) { return RegistryValue{type, std::move(data)}; }

TEST(RegistryValueTest, AsString) {
  // The expected expansion comes from the C runtime's view of the environment, not from the layer
  // being tested.
  const std::u16string temp = fromWide(_wgetenv(L"TEMP"));
  ASSERT_FALSE(temp.empty());
  struct Case {
    const char* what;
    RegistryValue value;
    std::u16string text;
  };
  // At most one closing zero unit is removed: the data a, b, c, 0, 0 gives a text of four units
  // whose last is zero. Data without a closing zero is taken whole, and five bytes give two units
  // with the fifth dropped. Variables are replaced for REG_EXPAND_SZ only, so the same %TEMP% text
  // appears once unchanged and once expanded.
  const std::vector<Case> cases = {
      {"terminated", value(REG_SZ, utf16Data(u"abc")), u"abc"},
      {"two zeros keep one", value(REG_SZ, utf16Data(std::u16string(u"abc\0", 4))),
       std::u16string(u"abc\0", 4)},
      {"only a zero", value(REG_SZ, {0, 0}), u""},
      {"no data", value(REG_SZ, {}), u""},
      {"unterminated", value(REG_SZ, utf16Data(u"abc", false)), u"abc"},
      {"odd last byte ignored", value(REG_SZ, {'a', 0, 'b', 0, 'c'}), u"ab"},
      {"REG_SZ is not expanded", value(REG_SZ, utf16Data(u"%TEMP%\\x")), u"%TEMP%\\x"},
      {"expanded", value(REG_EXPAND_SZ, utf16Data(u"%TEMP%\\x")), temp + u"\\x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(narrow(c.value.asString()), narrow(c.text));
  }
}

TEST(RegistryValueTest, AsStringOfANumberIsAnAssertion) {
  quil::test::LogRecorder recorder;
  EXPECT_THROW(RegistryValue::fromDword(7).asString(), AssertionError);
  EXPECT_THROW((RegistryValue{REG_BINARY, {'a', 0}}.asString()), AssertionError);
  auto records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, kLogError);
  EXPECT_EQ(records[0].message, msg::registryValueNotText);
}

TEST(RegistryKeyTest, MissingKeyAndValueRaiseCodeTwo) {
  TestRegistryKey test;
  // Written out instead of using failureCode because the message is compared as well as the code.
  try {
    openKey(test.key(), u"missing\\deeper", KEY_READ);
    FAIL() << "no error";
  } catch (const WindowsIoError& error) {
    EXPECT_EQ(error.code(), 2u);
    EXPECT_EQ(narrow(error.message()), narrow(u"[2] " + systemMessage(2)));
    // Without this, the comparison above would also hold if the system text were empty on both
    // sides.
    EXPECT_FALSE(systemMessage(2).empty());
  }
  // Reading a value, deleting a value, deleting a key and deleting a tree all report a missing
  // name with the same code, 2 (ERROR_FILE_NOT_FOUND).
  EXPECT_EQ(failureCode([&] { RegistryValue::read(test.key(), u"missing"); }), 2u);
  EXPECT_EQ(failureCode([&] { deleteValue(test.key(), u"missing"); }), 2u);
  EXPECT_EQ(failureCode([&] { deleteKey(test.key(), u"missing"); }), 2u);
  EXPECT_EQ(failureCode([&] { deleteKeyTree(test.key(), u"missing"); }), 2u);
  // The failure is an I/O failure for the callers that catch those.
  EXPECT_THROW(openKey(test.key(), u"missing", KEY_READ), IoError);
}

// Only what Windows reports as not found is missing; a key it cannot answer for (here a parent
// that is no key) is not.
TEST(RegistryKeyTest, MissingIsOnlyWhatWindowsDoesNotFind) {
  TestRegistryKey test;
  test.putText(u"a\\b", u"name", u"x");
  test.putText(u"a\\b", u"", u"default");
  test.makeKey(u"empty");
  struct Case {
    std::u16string path;
    std::optional<std::u16string_view> value;
    bool missing;
  };
  const Case cases[] = {
      {u"a\\b", std::nullopt, false},
      {u"a", std::nullopt, false},
      {u"empty", std::nullopt, false},
      {u"missing", std::nullopt, true},
      {u"missing\\deeper", std::nullopt, true},
      {u"a\\b", u"name", false},
      {u"a\\b", u"", false},
      {u"a\\b", u"other", true},
      {u"empty", u"", true},
      {u"missing", u"name", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.path + u" " + std::u16string(c.value.value_or(u"(key)"))));
    EXPECT_EQ(keyIsMissing(test.key(), c.path, c.value), c.missing);
  }
  EXPECT_FALSE(keyIsMissing(RegistryKey(), u"a"));
}

TEST(RegistryKeyTest, OpenKeyIfPresentGivesTheNullKeyOnlyForAMissingKey) {
  TestRegistryKey test;
  test.putText(u"a\\b", u"name", u"x");
  for (std::u16string_view path : {u"a", u"a\\b"}) {
    SCOPED_TRACE(narrow(path));
    RegistryKey key = openKeyIfPresent(test.key(), path, KEY_READ);
    ASSERT_FALSE(key.isNull());
    EXPECT_TRUE(key.isOwned());
    closeKey(key);
  }
  for (std::u16string_view path : {u"missing", u"a\\missing", u"missing\\deeper"}) {
    SCOPED_TRACE(narrow(path));
    EXPECT_TRUE(openKeyIfPresent(test.key(), path, KEY_READ).isNull());
  }
  // Any other failure is raised: a parent that is no key.
  EXPECT_THROW(openKeyIfPresent(RegistryKey(), u"a", KEY_READ), WindowsIoError);
}

TEST(RegistryKeyTest, NullNamesMakeNoCall) {
  TestRegistryKey test;
  EXPECT_TRUE(openKey(test.key(), std::nullopt, KEY_READ).isNull());
  EXPECT_TRUE(createKey(test.key(), std::nullopt, 0, KEY_ALL_ACCESS).isNull());
  // 99 is an arbitrary start value; finding it unchanged shows that the out parameter is not
  // written when there is no name.
  std::uint32_t type = 99;
  EXPECT_EQ(queryValue(test.key(), std::nullopt, &type), std::nullopt);
  EXPECT_EQ(type, 99u);
  EXPECT_NO_THROW(deleteKey(test.key(), std::nullopt));
  EXPECT_NO_THROW(deleteValue(test.key(), std::nullopt));
}

TEST(RegistryKeyTest, CreateOpenAndDelete) {
  TestRegistryKey test;
  // Neither "a" nor "a\b" exists yet, so creating the deepest key has to create the levels above
  // it too.
  RegistryKey created = createKey(test.key(), u"a\\b\\c", 0, kKeyWriteTree);
  ASSERT_FALSE(created.isNull());
  EXPECT_TRUE(created.isOwned());
  RegistryValue::fromString(u"deep").write(created, u"v");
  closeKey(created);
  EXPECT_TRUE(created.isNull());
  EXPECT_TRUE(test.exists(u"a\\b\\c"));

  // Creating an existing key opens it.
  RegistryKey again = createKey(test.key(), u"a\\b\\c", 0, kKeyReadTree);
  EXPECT_EQ(RegistryValue::read(again, u"v").asString(), u"deep");
  closeKey(again);

  RegistryKey opened = openKey(HKEY_CURRENT_USER, test.path(u"a\\b"), kKeyReadTree);
  // "a\b" has the single subkey "c", so index 0 names it and index 1 is already past the end.
  EXPECT_EQ(subKeyName(opened, 0), u"c");
  EXPECT_EQ(subKeyName(opened, 1), std::nullopt);
  closeKey(opened);

  // A key with subkeys is not deleted by deleteKey.
  EXPECT_NE(failureCode([&] { deleteKey(test.key(), u"a\\b"); }), 0u);
  EXPECT_TRUE(test.exists(u"a\\b\\c"));
  // Once it has no subkeys a key can be deleted, and its parent stays.
  deleteKey(test.key(), u"a\\b\\c");
  EXPECT_FALSE(test.exists(u"a\\b\\c"));
  EXPECT_TRUE(test.exists(u"a\\b"));
}

TEST(RegistryKeyTest, AccessRightsAreThoseAskedFor) {
  TestRegistryKey test;
  test.putText(u"k", u"v", u"x");
  RegistryKey readOnly = openKey(test.key(), u"k", kKeyReadTree);
  // The key was opened for reading, so Windows refuses the write. This shows that the rights asked
  // for reach the system unwidened.
  EXPECT_EQ(failureCode([&] { RegistryValue::fromString(u"y").write(readOnly, u"v"); }),
            static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  closeKey(readOnly);
  RegistryKey setOnly = openKey(test.key(), u"k", kKeySetValue);
  EXPECT_EQ(failureCode([&] { RegistryValue::read(setOnly, u"v"); }),
            static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));
  // Deleting a value needs only the right to set values, so it succeeds on a handle that may not
  // read that same value.
  deleteValue(setOnly, u"v");
  closeKey(setOnly);
  EXPECT_FALSE(test.rawValue(u"k", u"v"));
}

TEST(RegistryKeyTest, ClosingReleasesOnlyOwnedKeys) {
  TestRegistryKey test;
  test.putText(u"k", u"v", u"x");
  RegistryKey key = openKey(test.key(), u"k", KEY_READ);
  HKEY handle = key.get();
  closeKey(key);
  EXPECT_TRUE(key.isNull());
  DWORD size = 0;
  EXPECT_EQ(::RegQueryValueExW(handle, L"v", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);
  closeKey(key);  // a null key: nothing to close

  RegistryKey root(HKEY_CURRENT_USER);
  EXPECT_FALSE(root.isOwned());
  closeKey(root);
  RegistryKey stillThere = openKey(HKEY_CURRENT_USER, test.path(u"k"), KEY_READ);
  EXPECT_FALSE(stillThere.isNull());

  // Moving hands the ownership over; the destructor of the new owner closes.
  RegistryKey moved = std::move(stillThere);
  // What a key is once moved from is what this looks at.
  EXPECT_TRUE(
      stillThere.isNull());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_TRUE(moved.isOwned());
  EXPECT_EQ(RegistryValue::read(moved, u"v").asString(), u"x");
}

TEST(RegistryKeyTest, EnumeratesValueNamesOfAnyLength) {
  TestRegistryKey test;
  // 14 and 15 characters: around the first name buffer; 100: after two enlargements; 16383: the
  // longest value name the registry takes.
  const std::vector<std::u16string> names = {u"",
                                             std::u16string(14, u'a'),
                                             std::u16string(15, u'b'),
                                             std::u16string(16, u'c'),
                                             std::u16string(100, u'd'),
                                             std::u16string(16383, u'e')};
  for (const std::u16string& name : names) test.putText(u"k", name, u"x");
  RegistryKey key = openKey(test.key(), u"k", KEY_READ);
  const std::vector<std::u16string> found = sortedNames(valueName, key);
  // The list above is already in sorted order, with the empty name first, so it can be compared
  // directly.
  EXPECT_EQ(found, names);
  // An index far beyond the six values reports the end and raises nothing.
  EXPECT_EQ(valueName(key, 100), std::nullopt);
}

TEST(RegistryKeyTest, EnumeratesSubKeyNames) {
  TestRegistryKey test;
  // 255 characters is the longest key name that Windows accepts.
  const std::u16string longest(255, u'n');
  test.makeKey(u"k\\first");
  test.makeKey(u"k\\" + longest);
  RegistryKey key = openKey(test.key(), u"k", KEY_READ);
  const std::vector<std::u16string> found = sortedNames(subKeyName, key);
  EXPECT_EQ(found, (std::vector<std::u16string>{u"first", longest}));
}

TEST(RegistryKeyTest, DeleteKeyTreeRemovesEverythingBelow) {
  TestRegistryKey test;
  test.putText(u"tree", u"top", u"1");
  test.putText(u"tree\\a", u"v", u"2");
  test.putText(u"tree\\a\\deep\\deeper", u"", u"3");
  test.makeKey(u"tree\\b");
  // Twenty subkeys on one level matter because deleting one moves the later ones down an index: a
  // loop that deleted and counted up at the same time would skip every second key.
  for (int i = 0; i < 20; ++i) test.makeKey(u"tree\\many\\" + TestRegistryKey::number(i));
  test.putText(u"sibling", u"v", u"kept");

  deleteKeyTree(test.key(), u"tree");
  EXPECT_FALSE(test.exists(u"tree"));
  // A neighbour on the same level has to survive, so the deletion may not reach above or beside
  // the named key.
  EXPECT_TRUE(test.rawValue(u"sibling", u"v"));

  // A path of several levels; the levels above it stay.
  test.makeKey(u"x\\y\\z\\w");
  deleteKeyTree(HKEY_CURRENT_USER, test.path(u"x\\y"));
  EXPECT_FALSE(test.exists(u"x\\y"));
  EXPECT_TRUE(test.exists(u"x"));
}

}  // namespace
}  // namespace quil::win
