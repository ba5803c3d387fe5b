#pragma once
// Positions in a draw list are 32-bit words: the low 16 bits are a distance in pixels and the flag
// bits say what it is measured from, so that one description fits a picture of any size.
#include <cstdint>

namespace position_word {

inline constexpr int32_t kDistanceMask = 0xFFFF;
// From half the content size (signed division by 2).
inline constexpr int32_t AnchorMiddle = 0x10000;
// From the far edge: the content size is added (with AnchorMiddle, both are).
inline constexpr int32_t AnchorFar = 0x20000;
// The item's whole extent is subtracted, so the item ends at the position.
inline constexpr int32_t AlignEnd = 0x40000;
// Half the item's extent is subtracted, so the item is centred on the position.
inline constexpr int32_t AlignCentre = 0x80000;
// The distance is subtracted instead of added.
inline constexpr int32_t Negative = 0x100000;

}  // namespace position_word

// The pixel position of a word in a picture whose content size along this axis is contentSize,
// for an item of the given extent, painted at origin.
int32_t ResolvePosition(int32_t word, int32_t contentSize, int32_t extent, int32_t origin);

// The extent of a rectangle or line along one axis: the far word minus the near one, taken from
// the raw words, flags included. Words that carry the same flags give the distance between them.
int32_t RawExtent(int32_t nearWord, int32_t farWord);
