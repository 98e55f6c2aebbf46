// SPDX-License-Identifier: MIT
// The window's icon comes from the resources built into the program: every
// size of the hicolor set is there and draws the icon, not an empty pixmap.
#include "app_icon.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace {

class AppIconTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "app_icon_test";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
};

TEST_P(AppIconTest, EachSizeIsBuiltInAndDrawn) {
  const int size = GetParam();
  const QIcon icon = opgrid::AppIcon();
  ASSERT_TRUE(icon.availableSizes().contains(QSize(size, size)));
  const QImage image = icon.pixmap(QSize(size, size)).toImage();
  ASSERT_EQ(image.size(), QSize(size, size));
  // The corners are transparent, the middle (a key of the grid) is opaque.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

INSTANTIATE_TEST_SUITE_P(Hicolor, AppIconTest, ::testing::Values(16, 22, 24, 32, 48, 64, 128, 256));

}  // namespace
