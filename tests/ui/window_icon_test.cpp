// The window icons: the sizes the system's metrics ask for, and a missing icon as an error.
#include "ui/window_icon.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace quil::ui {
namespace {

int iconWidth(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return -1;
  BITMAP bitmap{};
  ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST(WindowIconTest, LargeAndSmallFollowTheSystemMetrics) {
  // A system icon (no instance): LoadIconMetric gives each size its metric.
  HICON large = loadIcon(nullptr, 32512, true);  // IDI_APPLICATION
  HICON small = loadIcon(nullptr, 32512, false);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(iconWidth(large), ::GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(iconWidth(small), ::GetSystemMetrics(SM_CXSMICON));
}

TEST(WindowIconTest, AMissingIconIsAWindowsError) {
  // The test program carries no icon 10000.
  EXPECT_THROW(loadIcon(::GetModuleHandleW(nullptr), 10000, false), WindowsError);
  EXPECT_THROW(loadIcon(::GetModuleHandleW(nullptr), 10000, true), WindowsError);
}

}  // namespace
}  // namespace quil::ui
