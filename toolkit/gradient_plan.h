#pragma once
// The four-corner gradient as strokes, in integer arithmetic on byte channels (red in the low
// byte), so that every build computes the same colours the painter then draws.
#include <cstdint>
#include <vector>

struct GradientCorners {
    uint32_t topLeft = 0;
    uint32_t topRight = 0;
    uint32_t bottomLeft = 0;
    uint32_t bottomRight = 0;
};

struct GradientStroke {
    enum class Kind : uint8_t {
        Line,  // a one-pixel line in colour from (x1, y1) to (x2, y2), end point excluded
        Row,   // a horizontal gradient over the rectangle (x1, y1)-(x2, y2), colour to colour2
    };
    Kind kind;
    int32_t x1, y1, x2, y2;
    uint32_t colour;
    uint32_t colour2;
    bool operator==(const GradientStroke&) const = default;
};

// Each channel of from + (to - from) × step / span, the division truncating toward zero.
uint32_t BlendColour(uint32_t from, uint32_t to, int32_t step, int32_t span);

// The rectangle includes its right and bottom edges. With equal left and equal right corners the
// gradient runs across only and is drawn as one line per column; otherwise one stroke per row.
// A rectangle with left beyond right or top beyond bottom gives no strokes.
std::vector<GradientStroke> PlanGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         const GradientCorners& corners);
