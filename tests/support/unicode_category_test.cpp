/*
 * Checks generalCategory, isLetter and isDecimalDigit against fixed code points. Two tests walk
 * tables of code points and expected categories with checks that do not stop at a mismatch, so one
 * run reports every wrong row. The last test pins which categories the two helpers accept.
 */
#include "support/unicode_category.h"

#include <gtest/gtest.h>

namespace quil {
namespace {

using G = GeneralCategory;

TEST(UnicodeCategoryTest, KnownCodePoints) {
  // Unassigned values such as 0x0378, and 0x110000, which is one past the last code point, must
  // give kCn rather than fail.
  struct Case {
    char32_t codePoint;
    G category;
  } cases[] = {
      {0x0000, G::kCc},  {0x0009, G::kCc},  {0x0020, G::kZs},   {0x0041, G::kLu},
      {0x005A, G::kLu},  {0x005F, G::kPc},  {0x0061, G::kLl},   {0x007F, G::kCc},
      {0x00A0, G::kZs},  {0x00AD, G::kCf},  {0x00E9, G::kLl},   {0x01C5, G::kLt},
      {0x02B0, G::kLm},  {0x0300, G::kMn},  {0x0488, G::kMe},   {0x05D0, G::kLo},
      {0x0660, G::kNd},  {0x0903, G::kMc},  {0x0966, G::kNd},   {0x0E50, G::kNd},
      {0x16EE, G::kNl},  {0x2028, G::kZl},  {0x2029, G::kZp},   {0x20AC, G::kSc},
      {0x2160, G::kNl},  {0x00B2, G::kNo},  {0x3007, G::kNl},   {0xFF10, G::kNd},
      {0x0378, G::kCn},  {0xFFFF, G::kCn},  {0x10FFFF, G::kCn}, {0x110000, G::kCn},
      {0x1D7CE, G::kNd}, {0x1F600, G::kSo}, {0x2B, G::kSm},     {0x5E, G::kSk},
      {0x28, G::kPs},    {0x29, G::kPe},    {0xAB, G::kPi},     {0xBB, G::kPf},
      {0x2D, G::kPd},
  };
  for (const Case& c : cases) {
    // The unary plus promotes char32_t to a plain integer, so the message shows a number: 0x41
    // prints as U+41.
    EXPECT_EQ(generalCategory(c.codePoint), c.category) << std::hex << "U+" << +c.codePoint;
  }
}

// The database lists large blocks only by their first and last code point.
TEST(UnicodeCategoryTest, RangesGivenByFirstAndLast) {
  // The rows take the ends of a block and sometimes its inside or the value just past it: 0xD7A3
  // ends its block and gives kLo, while 0xD7A4 already gives kCn.
  struct Case {
    char32_t codePoint;
    G category;
  } cases[] = {
      {0x3400, G::kLo},  {0x4DBF, G::kLo},   {0x4E00, G::kLo},   {0x7000, G::kLo},
      {0x9FFF, G::kLo},  {0xAC00, G::kLo},   {0xD7A3, G::kLo},   {0xD7A4, G::kCn},
      {0xD800, G::kCs},  {0xDBFF, G::kCs},   {0xDC00, G::kCs},   {0xDFFF, G::kCs},
      {0xE000, G::kCo},  {0xF8FF, G::kCo},   {0x20000, G::kLo},  {0x2A6DF, G::kLo},
      {0xF0000, G::kCo}, {0x10FFFD, G::kCo}, {0x10FFFE, G::kCn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generalCategory(c.codePoint), c.category) << std::hex << "U+" << +c.codePoint;
  }
}

TEST(UnicodeCategoryTest, LetterAndDigitHelpers) {
  EXPECT_TRUE(isLetter(U'a'));
  EXPECT_TRUE(isLetter(0x01C5));  // Lt
  EXPECT_TRUE(isLetter(0x4E2D));  // Lo
  EXPECT_FALSE(isLetter(U'1'));
  EXPECT_FALSE(isLetter(0x0300));  // Mn
  EXPECT_FALSE(isLetter(0x2160));  // Nl
  EXPECT_TRUE(isDecimalDigit(U'7'));
  EXPECT_TRUE(isDecimalDigit(0x0669));   // Arabic-Indic nine
  EXPECT_FALSE(isDecimalDigit(0x00B2));  // superscript two, No
  EXPECT_FALSE(isDecimalDigit(U'x'));
}

}  // namespace
}  // namespace quil
