#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/resample/turn_table.h"

// Against cos and sin in extended precision of the same angles, over counts that end inside a
// block and on its edge, for a transform's factors (2 pi / length), a long filter's cut-off
// (near pi / 3) and a short one's (small): within a few units in the last place of 1, and on
// angles of thousands of turns within what the rounding of an extended angle adds.
TEST(TurnTable, ValuesStayWithinTheRoundingOfTheirAngles) {
    const long double pi = std::numbers::pi_v<long double>;
    for (long double step :
         {2.0L * pi / 196608.0L, 2.0L * pi * 22050.0L / 144000.0L, 1e-4L, 0.7L}) {
        for (std::size_t count : {1u, 2u, 17u, 16384u, 49152u}) {
            const TurnTable turns(step, count);
            for (std::size_t m = 0; m < count; ++m) {
                const long double angle = step * static_cast<long double>(m);
                const double cos = static_cast<double>(std::cos(angle));
                const double sin = static_cast<double>(std::sin(angle));
                const double bound = 4.5e-16 + 2.2e-19 * static_cast<double>(angle);
                ASSERT_NEAR(turns.Cos(m), cos, bound)
                    << "step " << static_cast<double>(step) << ", m = " << m;
                ASSERT_NEAR(turns.Sin(m), sin, bound)
                    << "step " << static_cast<double>(step) << ", m = " << m;
            }
        }
    }
}
