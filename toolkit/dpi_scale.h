#pragma once
// Sizes in the toolkit are given for 96 dots per inch and scaled to the screen's own resolution.
#include <cstdint>

// value × dotsPerInch / 96, truncated toward zero.
int32_t ScaleByDpi(int32_t value, int32_t dotsPerInch);
