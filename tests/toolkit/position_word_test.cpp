/*
 * Checks how a word that packs flags and a 16-bit distance becomes a coordinate. ResolvePosition
 * starts from the anchor's share of the content size, adds or subtracts the distance, takes off
 * the extent's share for the alignment and adds the origin. RawExtent works on unresolved words.
 */
#include "toolkit/position_word.h"

#include <gtest/gtest.h>

using namespace position_word;

TEST(PositionWord, ResolvesAgainstContentExtentAndOrigin) {
    struct Case {
        const char* what;
        int32_t word, content, extent, origin, position;
    } const cases[] = {
        {"plain distance", 7, 100, 10, 0, 7},
        {"origin added", 7, 100, 10, 30, 37},
        {"negative distance", Negative | 7, 100, 10, 0, -7},
        {"far edge", AnchorFar, 100, 10, 0, 100},
        {"one inside the far edge", AnchorFar | Negative | 1, 100, 10, 0, 99},
        {"middle, odd size", AnchorMiddle, 101, 10, 0, 50},
        {"middle, negative size", AnchorMiddle, -5, 0, 0, -2},  // signed division
        {"middle and far add both", AnchorMiddle | AnchorFar, 100, 10, 0, 150},
        {"centred on the middle", AnchorMiddle | AlignCentre, 100, 30, 0, 35},
        {"centred, odd extent", AnchorMiddle | AlignCentre, 100, 31, 0, 35},
        {"ends at the far edge", AnchorFar | AlignEnd, 100, 30, 0, 70},
        {"ends 4 inside the far edge", AnchorFar | AlignEnd | Negative | 4, 100, 30, 0, 66},
        {"only the low 16 bits are a distance", 0xFFFF, 0, 0, 0, 0xFFFF},
        {"against a zero size, far is the start", AnchorFar | 3, 0, 0, 0, 3},
    };
    // Halves truncate separately: an extent of 31 centred in 100 gives 50 - 15 = 35. At the far
    // end, 100 - 4 - 30 = 66.
    for (const Case& c : cases) {
        EXPECT_EQ(ResolvePosition(c.word, c.content, c.extent, c.origin), c.position) << c.what;
    }
}

// Sums beyond 32 bits stop at the nearest limit, so a huge size can't flip to the opposite side.
TEST(PositionWord, HugeSizesAndOriginsDoNotWrapAround) {
    EXPECT_EQ(ResolvePosition(AnchorFar | 10, INT32_MAX, 0, INT32_MAX), INT32_MAX);
    EXPECT_EQ(ResolvePosition(AlignEnd | Negative | 10, 0, INT32_MAX, INT32_MIN), INT32_MIN);
}

TEST(PositionWord, RawExtentSubtractsTheWholeWords) {
    EXPECT_EQ(RawExtent(4, 20), 16);
    // Two words with the same flags: the distance between them.
    EXPECT_EQ(RawExtent(AnchorMiddle | AlignCentre | 0, AnchorMiddle | AlignCentre | 24), 24);
    // Flags that differ are part of the difference.
    EXPECT_EQ(RawExtent(0, AnchorFar), AnchorFar);
    // Reversed words give a negative extent; it is not clamped to 0.
    EXPECT_EQ(RawExtent(20, 4), -16);
}
