#include "support/pending_renames.h"

#include <gtest/gtest.h>

namespace quil {
namespace {

using namespace std::string_view_literals;

TEST(PendingRenamesTest, PairsOfTheValueAndBack) {
  // A deletion (empty target), a rename that may replace, the list's terminating empty text.
  std::u16string_view value = u"\\??\\C:\\a\\x.dll\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0"sv;
  std::vector<PendingRename> renames = parsePendingRenames(value);
  ASSERT_EQ(renames.size(), 2u);
  EXPECT_EQ(renames[0].source, u"\\??\\C:\\a\\x.dll");
  EXPECT_EQ(renames[0].target, u"");
  EXPECT_EQ(renames[1].source, u"\\??\\C:\\b");
  EXPECT_EQ(renames[1].target, u"!\\??\\C:\\c");
  EXPECT_EQ(formatPendingRenames(renames), value);

  // Without the terminating text, and with none at all.
  EXPECT_EQ(parsePendingRenames(u"\\??\\C:\\a\0\0"sv).size(), 1u);
  EXPECT_TRUE(parsePendingRenames(u""sv).empty());
  EXPECT_TRUE(parsePendingRenames(u"\0"sv).empty());
  EXPECT_EQ(formatPendingRenames({}), u"\0"sv);
}

TEST(PendingRenamesTest, PathsAsTheProgramWritesThem) {
  EXPECT_EQ(pendingRenamePath(u"\\??\\C:\\users\\x"), u"C:\\users\\x");
  EXPECT_EQ(pendingRenamePath(u"!\\??\\C:\\users\\x"), u"C:\\users\\x");
  EXPECT_EQ(pendingRenamePath(u"\\??\\UNC\\server\\share\\x"), u"\\\\server\\share\\x");
  EXPECT_EQ(pendingRenamePath(u"C:\\plain"), u"C:\\plain");
  EXPECT_EQ(pendingRenamePath(u""), u"");
}

}  // namespace
}  // namespace quil
