#include "toolkit/position_word.h"

int32_t ResolvePosition(int32_t word, int32_t contentSize, int32_t extent, int32_t origin) {
    using namespace position_word;
    // 64-bit sums: the words and sizes come from callers, and a wrapped position would land on
    // the other side of the picture.
    int64_t base = 0;
    if (word & AnchorMiddle) base = contentSize / 2;
    if (word & AnchorFar) base += contentSize;
    if (word & AlignCentre) base -= extent / 2;
    if (word & AlignEnd) base -= extent;
    const int64_t distance = word & kDistanceMask;
    const int64_t position = base + ((word & Negative) ? -distance : distance) + origin;
    if (position > INT32_MAX) return INT32_MAX;
    if (position < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(position);
}

int32_t RawExtent(int32_t nearWord, int32_t farWord) {
    return static_cast<int32_t>(static_cast<uint32_t>(farWord) - static_cast<uint32_t>(nearWord));
}
