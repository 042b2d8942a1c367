// The layout engine of the dialogs: a tree of nodes that report a preferred size and place
// themselves (and their controls) in the bounds they are given. Sizes are pixels.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quil::ui {

struct SizeSpec {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool stretchX = false;
  bool stretchY = false;
};

struct Bounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class LayoutNode {
 public:
  virtual ~LayoutNode() = default;
  virtual SizeSpec preferredSize() = 0;
  virtual void place(const Bounds& bounds) = 0;
};

using LayoutNodePtr = std::shared_ptr<LayoutNode>;

// A control of a dialog, found by id; a missing control raises the Windows error.
class ControlNode : public LayoutNode {
 public:
  ControlNode(HWND dialog, int id, SizeSpec size);
  SizeSpec preferredSize() override { return size_; }
  // MoveWindow and InvalidateRect; a failure of either raises the Windows error.
  void place(const Bounds& bounds) override;

 private:
  HWND control_;
  SizeSpec size_;
};

// Empty space: `size` high in a column (wide in a row), stretching vertically (horizontally in
// a row) when `stretch` is set.
class SpacerNode : public LayoutNode {
 public:
  SpacerNode(std::int32_t size, bool stretch) : size_(size), stretch_(stretch) {}
  SizeSpec preferredSize() override { return {0, size_, false, stretch_}; }
  void place(const Bounds&) override {}

 private:
  std::int32_t size_;
  bool stretch_;
};

// Children top to bottom, left-aligned. Spare height goes in equal integer shares to the
// children that stretch vertically; too little height shrinks every child in proportion.
class ColumnLayout : public LayoutNode {
 public:
  void add(LayoutNodePtr child);
  SizeSpec preferredSize() override;
  void place(const Bounds& bounds) override;

 private:
  // Each child is asked once; the answer is kept for the life of the column.
  const SizeSpec& childSize(std::size_t index);

  std::vector<LayoutNodePtr> children_;
  std::vector<std::optional<SizeSpec>> sizes_;
};

// Children left to right, top-aligned: a column with the axes swapped.
class RowLayout : public LayoutNode {
 public:
  RowLayout();
  void add(LayoutNodePtr child);
  SizeSpec preferredSize() override;
  void place(const Bounds& bounds) override;

 private:
  std::shared_ptr<ColumnLayout> column_;
};

// A child with `marginX` pixels left and right and `marginY` above and below.
class MarginLayout : public LayoutNode {
 public:
  MarginLayout(LayoutNodePtr child, std::int32_t marginX, std::int32_t marginY)
      : child_(std::move(child)), marginX_(marginX), marginY_(marginY) {}
  SizeSpec preferredSize() override;
  void place(const Bounds& bounds) override;

 private:
  LayoutNodePtr child_;
  std::int32_t marginX_;
  std::int32_t marginY_;
};

}  // namespace quil::ui
