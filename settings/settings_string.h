#pragma once
// The settings string: options separated by spaces, each a dash or double dash, a name and
// optionally a value after any run of spaces and '=' signs ("-V 2 -freq=\"48000\" --abr").
// Names and values are compared ignoring ASCII case; values are used as written.
#include <cstdint>

#include "foundation/string_list.h"
#include "foundation/wide_string.h"

// Stands for one double quote inside a quoted value.
inline constexpr char16_t kQuoteToken[] = u"{_lameqt_}";

// One entry per option in order of appearance; duplicates stay, a flag has an empty value.
struct ParsedSettings {
    StringList names;
    StringList values;
};

ParsedSettings Parse(const char16_t* text);
bool PairAt(const ParsedSettings& parsed, int64_t index, WideString& name, WideString& value);
// The value of the first pair of that name.
bool Lookup(const ParsedSettings& parsed, const char16_t* name, WideString& value);
bool Has(const ParsedSettings& parsed, const char16_t* name);

// Optional leading spaces and sign, then digits up to the first non-digit; wraps at 32 bits.
int32_t ReadInteger(const WideString& value);
// "4" -> 4, "4.5" -> 4.5; empty or non-numeric -> 0.
double ReadDecimal(const WideString& value);

// The bit rate to use for kbps (160 when not an MPEG rate), possibly changing rate to one that
// the bit rate allows.
int32_t CheckBitRate(int32_t kbps, uint32_t& rate);
