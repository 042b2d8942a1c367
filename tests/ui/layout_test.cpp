// The layout engine: how columns, rows and margins share out the room they are given, and the
// smallest window size kept while the user drags an edge.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include "ui/modal_dialog.h"

namespace quil::ui {
namespace {

// A node with a fixed preferred size that remembers where it was placed and how often it was
// asked for its size.
class RecordingNode : public LayoutNode {
 public:
  explicit RecordingNode(SizeSpec size) : size_(size) {}
  SizeSpec preferredSize() override {
    ++asked;
    return size_;
  }
  void place(const Bounds& bounds) override { placed = bounds; }

  // Starts at values no test expects, so a child that was never placed is not mistaken for one
  // placed at zero.
  Bounds placed{-1, -1, -1, -1};
  int asked = 0;

 private:
  SizeSpec size_;
};

// sx and sy say whether the node takes spare room across and down. The shared pointer lets a test
// keep the node and read its bounds after a layout has also taken hold of it.
std::shared_ptr<RecordingNode> node(std::int32_t w, std::int32_t h, bool sx = false,
                                    bool sy = false) {
  return std::make_shared<RecordingNode>(SizeSpec{w, h, sx, sy});
}

void expectBounds(const Bounds& b, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  EXPECT_EQ(b.x, x);
  EXPECT_EQ(b.y, y);
  EXPECT_EQ(b.width, w);
  EXPECT_EQ(b.height, h);
}

TEST(ColumnLayoutTest, PreferredSizeIsWidestChildAndSumOfHeights) {
  ColumnLayout column;
  column.add(node(30, 10));
  column.add(node(50, 20, true, false));
  column.add(node(40, 5, false, true));
  // The width is the largest of 30, 50 and 40, the height the sum 10 + 20 + 5. One stretching
  // child per axis is enough to make the column stretch, and here a different child supplies each.
  SizeSpec s = column.preferredSize();
  EXPECT_EQ(s.width, 50);
  EXPECT_EQ(s.height, 35);
  EXPECT_TRUE(s.stretchX);
  EXPECT_TRUE(s.stretchY);
  ColumnLayout rigid;
  rigid.add(node(3, 4));
  EXPECT_FALSE(rigid.preferredSize().stretchX);
  EXPECT_FALSE(rigid.preferredSize().stretchY);
}

TEST(ColumnLayoutTest, SpareHeightGoesToTheOnlyStretchingChildInTheMiddle) {
  auto top = node(100, 20), middle = node(100, 50, true, true), bottom = node(40, 14);
  ColumnLayout column;
  column.add(top);
  column.add(middle);
  column.add(bottom);
  // The children want 20 + 50 + 14 = 84 of the 184 pixels. The middle one takes the other 100 and
  // the full width; the rigid ones keep their own width at the left edge. The bottom one starts at
  // 7 + 20 + 150 = 177.
  column.place({5, 7, 300, 184});  // 100 spare pixels
  expectBounds(top->placed, 5, 7, 100, 20);
  expectBounds(middle->placed, 5, 27, 300, 150);
  expectBounds(bottom->placed, 5, 177, 40, 14);
}

TEST(ColumnLayoutTest, SpareHeightInEqualSharesAndTheRemainderStaysEmpty) {
  auto a = node(10, 10, false, true), b = node(10, 10), c = node(10, 10, false, true);
  ColumnLayout column;
  column.add(a);
  column.add(b);
  column.add(c);
  // The odd pixel is not handed to either child: the last one ends at 36 of 37.
  column.place({0, 0, 10, 37});  // 7 spare: 3 each, 1 left over
  expectBounds(a->placed, 0, 0, 10, 13);
  expectBounds(b->placed, 0, 13, 10, 10);
  expectBounds(c->placed, 0, 23, 10, 13);
}

TEST(ColumnLayoutTest, TooLittleHeightShrinksEveryChildInProportion) {
  auto a = node(10, 30), b = node(10, 50, false, true), c = node(10, 21);
  ColumnLayout column;
  column.add(a);
  column.add(b);
  column.add(c);
  // 30 * 50 / 101 gives 14, 50 gives 24 and 21 gives 10, so two pixels stay empty at the bottom. A
  // stretching child shrinks like the others, and the width is cut to the 4 available.
  column.place({0, 0, 4, 50});  // ratio 50/101, truncated; narrower than the children
  expectBounds(a->placed, 0, 0, 4, 14);
  expectBounds(b->placed, 0, 14, 4, 24);
  expectBounds(c->placed, 0, 38, 4, 10);
}

TEST(ColumnLayoutTest, ChildrenWithoutHeightGetNothingOrTheSpareShares) {
  auto a = node(10, 0), b = node(10, 0, false, true);
  ColumnLayout column;
  column.add(a);
  column.add(b);
  // The preferred heights add up to zero as well, so the shrinking ratio has no usable divisor and
  // must not be computed.
  column.place({0, 0, 10, 0});  // 0 / 0: no height for anyone
  EXPECT_EQ(a->placed.height, 0);
  EXPECT_EQ(b->placed.height, 0);
  // The same column is placed a second time; the new bounds replace the earlier ones.
  column.place({0, 0, 10, 9});  // all of it is spare
  EXPECT_EQ(a->placed.height, 0);
  expectBounds(b->placed, 0, 0, 10, 9);
}

TEST(ColumnLayoutTest, EachChildIsAskedOnce) {
  auto a = node(10, 10, true, true);
  ColumnLayout column;
  column.add(a);
  // The first question fixes the child's size for the life of the column. Later placements work
  // from the kept value, so a child that changes its wish afterwards is not noticed.
  column.preferredSize();
  column.place({0, 0, 20, 20});
  column.place({0, 0, 30, 30});
  column.preferredSize();
  EXPECT_EQ(a->asked, 1);
}

TEST(RowLayoutTest, SpareWidthGoesToTheStretchingSpacerAndButtonsAreTopAligned) {
  // The licence dialog's button row: stretching spacer, button, 5-pixel gap, button.
  auto reject = node(60, 23), accept = node(60, 23);
  RowLayout row;
  row.add(std::make_shared<SpacerNode>(0, true));
  row.add(reject);
  row.add(std::make_shared<SpacerNode>(5, false));
  row.add(accept);
  SizeSpec s = row.preferredSize();
  // 0 + 60 + 5 + 60: a spacer counts with its fixed size even when it also stretches.
  EXPECT_EQ(s.width, 125);
  EXPECT_EQ(s.height, 23);
  EXPECT_TRUE(s.stretchX);
  EXPECT_FALSE(s.stretchY);
  // The row has 300 - 125 = 175 pixels to spare, all for the first spacer, so the first button
  // starts at 10 + 175 = 185 and the second at 185 + 60 + 5 = 250. The extra height leaves the
  // buttons at 23.
  row.place({10, 100, 300, 40});
  expectBounds(reject->placed, 185, 100, 60, 23);
  expectBounds(accept->placed, 250, 100, 60, 23);
}

TEST(RowLayoutTest, TooLittleWidthShrinksInProportion) {
  auto a = node(100, 10), b = node(100, 10, false, true);
  RowLayout row;
  row.add(a);
  row.add(b);
  // 200 wanted pixels in 100 give each child half. The other axis is settled separately: only the
  // child that stretches downwards gets the full 30.
  row.place({0, 0, 100, 30});
  expectBounds(a->placed, 0, 0, 50, 10);
  expectBounds(b->placed, 50, 0, 50, 30);
}

TEST(MarginLayoutTest, AddsTheMarginsAroundItsChild) {
  auto child = node(300, 200, true, false);
  // The first margin applies both left and right and the second both above and below, hence 300 +
  // 24 and 200 + 26.
  MarginLayout margin(child, 12, 13);
  SizeSpec s = margin.preferredSize();
  EXPECT_EQ(s.width, 324);
  EXPECT_EQ(s.height, 226);
  EXPECT_TRUE(s.stretchX);
  EXPECT_FALSE(s.stretchY);
  margin.place({0, 0, 400, 300});
  // The child gets the whole inner area, even in height, where it does not stretch.
  expectBounds(child->placed, 12, 13, 376, 274);
}

TEST(LimitSizingTest, EveryEdgeAndCornerStopsAtTheMinimum) {
  struct Case {
    WPARAM edge;
    RECT expected;
  };
  // Dragged to 50 x 40 from (100, 100); the minimum is 200 x 150.
  const Case cases[] = {
      {WMSZ_LEFT, {-50, 100, 150, 140}},       {WMSZ_RIGHT, {100, 100, 300, 140}},
      {WMSZ_TOP, {100, -10, 150, 140}},        {WMSZ_BOTTOM, {100, 100, 150, 250}},
      {WMSZ_TOPLEFT, {-50, -10, 150, 140}},    {WMSZ_TOPRIGHT, {100, -10, 300, 140}},
      {WMSZ_BOTTOMLEFT, {-50, 100, 150, 250}}, {WMSZ_BOTTOMRIGHT, {100, 100, 300, 250}},
  };
  // The edge being dragged moves back while the opposite one stays: for the left edge 150 - 200 =
  // -50, for the top 140 - 150 = -10. A side edge corrects only its own axis, so the height stays
  // 40 there although the minimum is 150.
  for (const Case& c : cases) {
    // Made anew for each case, because limitSizing changes the rectangle in place.
    RECT r{100, 100, 150, 140};
    EXPECT_TRUE(limitSizing(r, c.edge, 200, 150)) << c.edge;
    EXPECT_EQ(r.left, c.expected.left) << c.edge;
    EXPECT_EQ(r.top, c.expected.top) << c.edge;
    EXPECT_EQ(r.right, c.expected.right) << c.edge;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.edge;
  }
}

TEST(LimitSizingTest, LargeEnoughRectanglesStayAsTheyAre) {
  RECT r{0, 0, 200, 150};
  // A rectangle of exactly the minimum size counts as large enough; FALSE reports that nothing was
  // changed.
  EXPECT_FALSE(limitSizing(r, WMSZ_BOTTOMRIGHT, 200, 150));
  // Only the axis that is too small is corrected.
  RECT narrow{0, 0, 100, 500};
  EXPECT_TRUE(limitSizing(narrow, WMSZ_BOTTOMRIGHT, 200, 150));
  EXPECT_EQ(narrow.right, 200);
  EXPECT_EQ(narrow.bottom, 500);
}

}  // namespace
}  // namespace quil::ui
