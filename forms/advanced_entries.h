#pragma once
// The advanced dialog without its window: the texts of its three lists, which entry stands for
// which option of the record and back, and the preview of the LAME options.
#include <array>
#include <cstdint>

#include "forms/advanced_record.h"
#include "foundation/locale_number.h"
#include "foundation/wide_string.h"

// The rates of the frequency list after its first entry, "[as source]".
inline constexpr std::array<int32_t, 9> kListRates = {8000,  11025, 12000, 16000, 22050,
                                                      24000, 32000, 44100, 48000};
inline constexpr int32_t kFrequencyEntries = 1 + static_cast<int32_t>(kListRates.size());
inline constexpr int32_t kChannelEntries = kChannelModeCount;
inline constexpr int32_t kQualityEntries = 10;

// How the host's own settings ask rates to be shown.
struct RateTextOptions {
    bool inHertz = false;         // whole hertz rather than kilohertz
    bool noMediumNames = false;   // no "(CD)" and "(DAT)" behind 44.1 and 48 kHz
};
// The host's settings as they are now; a missing one counts as not set.
RateTextOptions ReadRateTextOptions();

// The text of a frequency list entry, 0 to kFrequencyEntries - 1.
WideString FrequencyEntryText(int32_t index, const RateTextOptions& options,
                              const LocaleNumberFormat& format);
// The same with the host's settings read now and in the user's number format.
WideString FrequencyEntryText(int32_t index);
const char16_t* ChannelEntryText(int32_t index);
const char16_t* QualityEntryText(int32_t index);

// What the dialog's controls show: a list entry (-1 for none), the boxes, the edit text.
struct AdvancedSelections {
    int32_t frequency = -1;
    int32_t channel = -1;
    int32_t quality = -1;
    bool copyright = false;
    bool original = false;
    bool crc = false;
    bool forceIso = false;
    WideString extraOptions;
};
// The entries that show the record.
AdvancedSelections SelectionsFor(const AdvancedRecord& record);
// The record the controls show; a list without a valid entry gives -1 (frequency: 0).
AdvancedRecord RecordFrom(const AdvancedSelections& selections);

// "Final LAME CLI: " and the LAME options of settings for 16-bit stereo PCM at 44.1 kHz.
WideString PreviewText(const WideString& settings);
