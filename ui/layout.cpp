/*
 * Computes and applies dialog layouts in two passes: preferred sizes are gathered from the leaves
 * up, then bounds are handed down until the controls are moved. The distribution of space is
 * written once, for columns. A row wraps its children so that their axes are swapped and lets an
 * inner column do the work, swapping sizes and bounds back at its edges.
 */
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "win/system_error.h"

namespace quil::ui {
namespace {

// Swapping twice gives the original: 300 by 20 stretching in x becomes 20 by 300 stretching in y,
// and back.
SizeSpec swapped(const SizeSpec& s) { return {s.height, s.width, s.stretchY, s.stretchX}; }
Bounds swapped(const Bounds& b) { return {b.y, b.x, b.height, b.width}; }

// A row's child as its inner column sees it: with the axes swapped.
class SwappedNode : public LayoutNode {
 public:
  explicit SwappedNode(LayoutNodePtr child) : child_(std::move(child)) {}
  SizeSpec preferredSize() override { return swapped(child_->preferredSize()); }
  void place(const Bounds& bounds) override { child_->place(swapped(bounds)); }

 private:
  LayoutNodePtr child_;
};

// Truncation towards zero; not-a-number gives 0 and values beyond the range are clamped.
std::int32_t truncated(double value) {
  // A column whose heights sum to 0, placed in height 0, divides 0 by 0 and arrives here; its
  // children get height 0.
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast, since converting an out-of-range double to an integer
  // is undefined.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

ControlNode::ControlNode(HWND dialog, int id, SizeSpec size) : size_(size) {
  control_ = ::GetDlgItem(dialog, id);
  if (!control_) win::throwLastWindowsError();
}

void ControlNode::place(const Bounds& b) {
  if (!::MoveWindow(control_, b.x, b.y, b.width, b.height, TRUE)) win::throwLastWindowsError();
  // Marks the whole control for repainting without erasing its background first.
  if (!::InvalidateRect(control_, nullptr, FALSE)) win::throwLastWindowsError();
}

void ColumnLayout::add(LayoutNodePtr child) {
  children_.push_back(std::move(child));
  // Keeps `sizes_` parallel to `children_`; the empty slot means the child has not been asked yet.
  sizes_.emplace_back();
}

const SizeSpec& ColumnLayout::childSize(std::size_t index) {
  if (!sizes_[index]) sizes_[index] = children_[index]->preferredSize();
  return *sizes_[index];
}

// Heights add up, while the widest child sets the width. One stretching child makes the whole
// column stretch in that direction.
SizeSpec ColumnLayout::preferredSize() {
  SizeSpec total;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const SizeSpec& s = childSize(i);
    total.width = std::max(total.width, s.width);
    total.height += s.height;
    total.stretchX = total.stretchX || s.stretchX;
    total.stretchY = total.stretchY || s.stretchY;
  }
  return total;
}

void ColumnLayout::place(const Bounds& b) {
  std::int64_t sum = 0;
  std::int64_t stretching = 0;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    sum += childSize(i).height;
    if (childSize(i).stretchY) ++stretching;
  }
  // With preferred heights 20, 150, 14 and 14 (sum 198), a height of 99 gives 0.5 and the children
  // get 10, 75, 7 and 7. A height of 298 leaves 100 spare, so if only the second stretches it gets
  // 250.
  double ratio = static_cast<double>(b.height) / static_cast<double>(sum);
  double scale = ratio;
  std::int32_t extra = 0;
  if (ratio > 1) {
    scale = 1;
    // Integer division leaves a remainder unused at the bottom: 5 spare pixels for two children
    // give 2 each. With no stretching child all the spare height stays empty.
    if (stretching >= 1) extra = static_cast<std::int32_t>((b.height - sum) / stretching);
  }
  std::int32_t y = b.y;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    const SizeSpec& s = childSize(i);
    std::int32_t height = truncated(s.height * scale) + (s.stretchY ? extra : 0);
    // A child that does not stretch keeps its preferred width unless the column is narrower.
    std::int32_t width = s.stretchX ? b.width : std::min(b.width, s.width);
    children_[i]->place({b.x, y, width, height});
    y += height;
  }
}

RowLayout::RowLayout() : column_(std::make_shared<ColumnLayout>()) {}

void RowLayout::add(LayoutNodePtr child) {
  // A spacer's height is its extent along the row, so it joins the column as it is.
  if (dynamic_cast<SpacerNode*>(child.get())) {
    column_->add(std::move(child));
  } else {
    column_->add(std::make_shared<SwappedNode>(std::move(child)));
  }
}

SizeSpec RowLayout::preferredSize() { return swapped(column_->preferredSize()); }

// The row's width becomes the column's height, so spare width is shared out as a column shares
// spare height.
void RowLayout::place(const Bounds& bounds) { column_->place(swapped(bounds)); }

SizeSpec MarginLayout::preferredSize() {
  SizeSpec s = child_->preferredSize();
  return {s.width + 2 * marginX_, s.height + 2 * marginY_, s.stretchX, s.stretchY};
}

void MarginLayout::place(const Bounds& b) {
  // Each margin comes off twice: with `marginX_` 12, a width of 400 leaves the child 376, starting
  // 12 pixels in.
  child_->place({b.x + marginX_, b.y + marginY_, b.width - 2 * marginX_, b.height - 2 * marginY_});
}

}  // namespace quil::ui
