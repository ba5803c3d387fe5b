/*
 * Grows a picture's natural size item by item. The Add methods turn position words into pixels and
 * pass the far corner to Reach, which keeps the two 64-bit maxima that Finish pads, clamps and
 * raises to the minimum.
 */
#include "toolkit/draw_layout.h"

#include <algorithm>

#include "toolkit/position_word.h"

namespace {

int64_t Measured(int32_t word, int32_t extent) {
    // A centred item of extent 10 at distance 3 resolves to 3 - 5 = -2 and counts as 0.
    return std::max<int64_t>(ResolvePosition(word, 0, extent, 0), 0);
}

int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

void DrawLayout::Reach(int64_t x, int64_t y) {
    width_ = std::max(width_, x);
    height_ = std::max(height_, y);
}

void DrawLayout::AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t width = RawExtent(left, right);
    const int32_t height = RawExtent(top, bottom);
    Reach(std::max(Measured(left, width), Measured(right, width)),
          std::max(Measured(top, height), Measured(bottom, height)));
}

void DrawLayout::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    AddRectangle(x1, y1, x2, y2);
}

void DrawLayout::AddPicture(int32_t x, int32_t y, int32_t width, int32_t height) {
    Reach(Measured(x, width) + width, Measured(y, height) + height);
}

void DrawLayout::AddText(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight) {
    Reach(Measured(x, textWidth) + textWidth + 4, Measured(y, textHeight) + textHeight + 1);
}

ContentSize DrawLayout::Finish(ContentSize extra, ContentSize minimum) const {
    // The minimum is applied last, so it holds even when a negative extra size shrinks the sum.
    return {std::max(Clamped(width_ + extra.width), minimum.width),
            std::max(Clamped(height_ + extra.height), minimum.height)};
}
