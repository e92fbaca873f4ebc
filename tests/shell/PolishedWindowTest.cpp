/*
 * Checks that a window raises a requested width or height below 150 to 150, and that its
 * background band is an opaque image, 40 pixels high, redrawn to the window's width.
 */
#include "shell/PolishedWindow.h"

#include <QImage>

#include <gtest/gtest.h>

using lumora::PolishedWindow;

TEST(PolishedWindow, KeepsItsMinimumAtLeast150AndItsBandAsWideAsItself)
{
    PolishedWindow window;
    window.setMinimumSize(100, 400);
    EXPECT_EQ(window.minimumSize(), QSize(150, 400));
    window.setMinimumSize(QSize(300, 120));
    EXPECT_EQ(window.minimumSize(), QSize(300, 150));

    window.resize(640, 480);
    const QImage band = window.greyBackgroundColor().textureImage();
    EXPECT_EQ(band.size(), QSize(640, 40));
    // Columns 2 and 637 lie equally far from the two edges of a 640 pixel band.
    EXPECT_FALSE(band.hasAlphaChannel());
    // The title is drawn in translucent white near the middle; the ends stay plain.
    EXPECT_EQ(band.pixelColor(2, 20), band.pixelColor(637, 20));
    // One pixel more than 40 lightness steps above the plain end is enough, so the test does not
    // depend on exact glyph shapes.
    bool lighter = false;
    for (int x = 271; x < 380 && !lighter; ++x) {
        for (int y = 5; y < 35 && !lighter; ++y) {
            lighter = band.pixelColor(x, y).lightness() > band.pixelColor(2, 20).lightness() + 40;
        }
    }
    EXPECT_TRUE(lighter);
}
