#pragma once
// Number texts. None depends on the process locale: the decimal point is always '.'.
#include <cstdint>

#include "foundation/wide_string.h"

// Decimal digits, a leading '-' for negative values, no grouping, no plus sign.
WideString IntegerText(int64_t value);
WideString UnsignedText(uint64_t value);
// Capital hexadecimal digits without leading zeros ("0" for 0, "FF" for 255).
WideString HexText(uint64_t value);
// Fixed point with at most decimals digits after the point, rounded by adding 0.49 in the last
// place and truncating; trailing zeros and then a trailing point are removed.
WideString FixedText(double value, int32_t decimals);
