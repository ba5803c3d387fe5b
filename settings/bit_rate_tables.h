#pragma once
// The bit rates an MPEG Layer-3 stream can have, and what LAME's variable-bit-rate qualities
// give on average: the bit-rate check, the size estimate and the panel's slider share them.
#include <array>
#include <cstdint>

// kbit/s, ascending.
inline constexpr std::array<int32_t, 18> kBitRates = {
    8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320};

// Estimated kbit/s of the LAME qualities V0, V0.5, ... V9 (index = quality * 2).
inline constexpr std::array<int32_t, 19> kVariableRates = {
    240, 230, 220, 205, 190, 180, 170, 165, 160, 145, 130, 125, 120, 110, 100, 90, 80, 75, 70};
