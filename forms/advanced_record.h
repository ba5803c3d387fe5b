#pragma once
// The options of the settings string beyond the mode: what the advanced dialog edits, on a copy
// of the panel's record.
#include <cstdint>

#include "foundation/wide_string.h"

// Channel modes by number; the settings string names them.
inline constexpr int32_t kChannelModeCount = 7;  // 0 (none) to 6
// The name of a channel mode in the settings string; "stereo" for any unknown non-zero mode.
const char16_t* ChannelModeName(int32_t mode);
// The mode a name stands for, compared ignoring ASCII case; 0 for none of them.
int32_t ChannelModeNamed(const WideString& name);

// The most characters of extra options the record holds.
inline constexpr int32_t kExtraOptionsUnits = 999;

// All zero until a settings string is read into it.
struct AdvancedRecord {
    int32_t frequency = 0;    // Hz; 0 keeps the input's rate
    int32_t channelMode = 0;  // 0 none, 1 mono ... 6 forced stereo
    int32_t quality = 0;      // LAME's algorithm quality, 0 to 9
    bool copyright = false;
    bool original = false;
    bool crc = false;
    bool forceIso = false;
    WideString extraOptions;  // LAME options with ordinary double quotes, at most 999 units

    bool operator==(const AdvancedRecord& other) const;
};

// The first kExtraOptionsUnits units of text; a pair of UTF-16 units is never split.
WideString CutExtraOptions(const WideString& text);
