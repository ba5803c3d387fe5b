/*
 * Checks Estimate, which turns a settings string and a duration in milliseconds into a byte count,
 * first over many settings, then at edge durations.
 */
#include "plugin/host_queries.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/wide_string.h"

namespace {

TEST(Estimate, RateTable) {
    struct Case {
        const char16_t* settings;
        int32_t kbps;
    } cases[] = {
        {u"-V 2", 190},
        {u"-V 4.5", 145},
        {u"", 160},
        {u"-V 9", 70},
        {u"-b 320", 320},
        {u"-b 320 --freeformat", 320},
        {u"-b 700 --freeformat", 384},
        {u"-b 100", 160},
        {u"--cbr_only", 160},
        {u"-V 10", 160},
        {u"-V -1", 160},
        {u"-B 64", 64},
        {u"-b 700 --freeformat --abr", 160},
        {u"-b 640 --freeformat", 640},
        {u"-b 319 --freeformat", 384},
        {u"-V 0", 240},
        {u"-V 0.5", 230},
        {u"-V", 160},
        {u"-V 1e308", 220},
        {u"-V 99999999999999999999", 160},
        {u"-b 96 --abr", 96},
        {u"-V 9.5", 160},
    };
    for (const auto& c : cases) {
        // Over 8 ms the byte count equals the bitrate: 190 * 1000 / 8 * 0.008 = 190.
        EXPECT_EQ(Estimate(c.settings, 8), c.kbps) << std::string(WideString(c.settings).Narrow());
        EXPECT_EQ(Estimate(c.settings, 60000), int64_t{c.kbps} * 125 * 60);
    }
}

TEST(Estimate, DurationsTruncateTowardZero) {
    EXPECT_EQ(Estimate(u"-V 2", 8), 190);
    // 70 * 1 / 8 is 8.75, cut to 8.
    EXPECT_EQ(Estimate(u"-V 9", 1), 8);
    EXPECT_EQ(Estimate(u"-V 9", 0), 0);
    // Rounding down would give -9 here.
    EXPECT_EQ(Estimate(u"-V 9", -1), -8);
    EXPECT_EQ(Estimate(u"-V 2", -8), -190);
    // Null settings count as 160 kbps, like the empty string: 160 * 125 = 20000.
    EXPECT_EQ(Estimate(nullptr, 1000), 20000);
    // Both duration and result exceed 32 bits; 23750 is 190 * 125 bytes per second.
    EXPECT_EQ(Estimate(u"-V 2", int64_t{1} << 40), (int64_t{1} << 40) * 23750 / 1000);
}

}  // namespace
