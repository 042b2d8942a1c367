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

Bytes bytesOf(std::u16string_view units, bool oddByte = false) {
  Bytes bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  if (oddByte) bytes.push_back(0x7F);
  return bytes;
}

// Only the withdrawn pairs go; every other byte stays where and as it was.
TEST(PendingRenamesTest, WithdrawingKeepsEveryOtherByte) {
  auto ours = [](const PendingRename& rename) {
    return rename.source.find(u"\\ours\\") != std::u16string::npos ||
           rename.target.find(u"\\ours\\") != std::u16string::npos;
  };
  const struct {
    const char* what;
    Bytes value;
    Bytes left;
    std::size_t withdrawn;
  } cases[] = {
      {"first, middle and last pairs",
       bytesOf(u"\\??\\C:\\ours\\a\0\0\\??\\D:\\Other  \\x \0!\\??\\D:\\y\0"
               u"\\??\\C:\\new\0!\\??\\C:\\ours\\b\0\\??\\unc\\srv\\o\0\0\0"sv),
       bytesOf(u"\\??\\D:\\Other  \\x \0!\\??\\D:\\y\0\\??\\unc\\srv\\o\0\0\0"sv), 2},
      {"nothing of ours", bytesOf(u"\\??\\D:\\x\0\0\0"sv), bytesOf(u"\\??\\D:\\x\0\0\0"sv), 0},
      {"a text without partner and an odd byte stay",
       bytesOf(u"\\??\\C:\\ours\\a\0\0\\??\\D:\\lone"sv, true), bytesOf(u"\\??\\D:\\lone"sv, true),
       1},
      {"a last pair without its zero",
       bytesOf(u"\\??\\D:\\x\0\0\\??\\C:\\new\0!\\??\\C:\\ours\\b"sv),
       bytesOf(u"\\??\\D:\\x\0\0"sv), 1},
      {"a source of ours without a target is no pair",
       bytesOf(u"\\??\\D:\\x\0\0\\??\\C:\\ours\\a\0"sv),
       bytesOf(u"\\??\\D:\\x\0\0\\??\\C:\\ours\\a\0"sv), 0},
      {"all of ours", bytesOf(u"\\??\\C:\\ours\\a\0\0\0"sv), bytesOf(u"\0"sv), 1},
      {"empty", Bytes{}, Bytes{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PendingWithdrawal withdrawal = withdrawPendingRenames(c.value, ours);
    EXPECT_EQ(withdrawal.data, c.left);
    EXPECT_EQ(withdrawal.withdrawn.size(), c.withdrawn);
  }
  PendingWithdrawal renamed =
      withdrawPendingRenames(bytesOf(u"\\??\\C:\\new\0!\\??\\C:\\ours\\b\0\0"sv), ours);
  ASSERT_EQ(renamed.withdrawn.size(), 1u);
  EXPECT_EQ(renamed.withdrawn[0].source, u"\\??\\C:\\new");
  EXPECT_EQ(renamed.withdrawn[0].target, u"!\\??\\C:\\ours\\b");
}

}  // namespace
}  // namespace quil
