#include <gtest/gtest.h>

#include "platform/core/window_fit.h"

using windowfit::firstWindowSize;

TEST(FirstWindowSize, FollowsTheDesktopScaleWithinTheWorkArea) {
    struct Case {
        double scale;
        int workWidth, workHeight;
        int width, height;
    };
    const Case cases[] = {
        {1.0, 1920, 1040, 1200, 600},     // an ordinary desktop
        {100.0 / 96.0, 1280, 1024, 1200, 600},   // measured DPI close to 96
        {1.25, 1920, 1040, 1500, 750},
        {1.5, 2560, 1400, 1800, 900},
        {1.49, 2560, 1400, 1800, 900},    // measured just under a quarter step: rounded, not cut
        {1.12, 2560, 1400, 1200, 600},    // and just over one
        {2.0, 3840, 2120, 2400, 1200},
        {2.0, 2560, 1400, 2400, 1200},
        {2.0, 1920, 1040, 1920, 960},     // too wide: as wide as the work area
        {1.0, 1366, 500, 1000, 500},      // too tall: as tall as the work area
        {1.0, 1024, 700, 1024, 512},      // a small screen
        {1.0, 0, 0, 1200, 600},           // work area unknown
        {0.0, 1920, 1040, 1200, 600},     // no scale known
        {0.75, 1920, 1040, 1200, 600},    // a coarse screen is not made smaller
        {-3.0, 1920, 1040, 1200, 600},
        {1e300, 1920, 1040, 1200, 600},   // nonsense from the system
        {1.0, -40, -30, 1200, 600},
    };
    for (const Case& c : cases) {
        const windowfit::Size size = firstWindowSize(c.scale, c.workWidth, c.workHeight);
        EXPECT_EQ(size.width, c.width) << c.scale << " in " << c.workWidth << "x" << c.workHeight;
        EXPECT_EQ(size.height, c.height) << c.scale << " in " << c.workWidth << "x" << c.workHeight;
    }
}
