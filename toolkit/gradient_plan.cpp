/*
 * Breaks a four-corner gradient into strokes for a painter. PlanGradient picks Columns when the
 * colour changes only from left to right and Rows otherwise, and both take their edge colours from
 * BlendColour.
 */
#include "toolkit/gradient_plan.h"

#include <algorithm>

namespace {

int32_t Channel(uint32_t colour, int shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); }

std::vector<GradientStroke> Columns(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    const GradientCorners& c) {
    std::vector<GradientStroke> strokes;
    // At least 1, because BlendColour divides by it. A single column has step 0 and gets the left
    // colour.
    const int32_t span = std::max(right - left, 1);
    for (int32_t x = left; x <= right; ++x) {
        const uint32_t colour = BlendColour(c.topLeft, c.topRight, x - left, span);
        // One past the bottom, since a line leaves out its end point and the rectangle includes
        // its bottom edge.
        strokes.push_back({GradientStroke::Kind::Line, x, top, x, bottom + 1, colour, colour});
    }
    return strokes;
}

std::vector<GradientStroke> Rows(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 const GradientCorners& c) {
    std::vector<GradientStroke> strokes;
    const int32_t span = std::max(bottom - top, 1);
    for (int32_t y = top; y <= bottom; ++y) {
        const uint32_t from = BlendColour(c.topLeft, c.bottomLeft, y - top, span);
        const uint32_t to = BlendColour(c.topRight, c.bottomRight, y - top, span);
        // A row with equal ends needs no gradient, so a plain line does.
        if (from == to) {
            strokes.push_back({GradientStroke::Kind::Line, left, y, right + 1, y, from, from});
        } else {
            strokes.push_back({GradientStroke::Kind::Row, left, y, right + 1, y + 1, from, to});
        }
    }
    return strokes;
}

}  // namespace

uint32_t BlendColour(uint32_t from, uint32_t to, int32_t step, int32_t span) {
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int64_t a = Channel(from, shift);
        const int64_t b = Channel(to, shift);
        // From 200 to 100 at step 1 of 3: -100 / 3 truncates to -33, giving 167. Steps from 0 to
        // span stay between the two ends, so the mask below changes nothing.
        const int64_t channel = a + (b - a) * step / span;
        colour |= static_cast<uint32_t>(channel & 0xFF) << shift;
    }
    return colour;
}

std::vector<GradientStroke> PlanGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         const GradientCorners& corners) {
    if (left > right || top > bottom) return {};
    const bool acrossOnly =
        corners.topLeft == corners.bottomLeft && corners.topRight == corners.bottomRight;
    return acrossOnly ? Columns(left, top, right, bottom, corners)
                      : Rows(left, top, right, bottom, corners);
}
