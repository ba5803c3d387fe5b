#include "toolkit/dpi_scale.h"

#include <gtest/gtest.h>

TEST(DpiScale, TruncatesTowardZeroAtEachResolution) {
    struct Case {
        int32_t value, dpi, scaled;
    } const cases[] = {
        {14, 96, 14}, {14, 120, 17}, {14, 144, 21}, {24, 144, 36}, {13, 120, 16},
        {-14, 120, -17},  // toward zero, not toward minus infinity
        {0, 144, 0},
        {1 << 28, 192, 1 << 29},  // the product passes 32 bits, the result does not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleByDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
    }
}
