/*
 * Translates between the advanced dialog's list positions and the values an AdvancedRecord stores.
 * SelectionsFor turns a record into positions and RecordFrom turns positions back, so the two must
 * change together. Both rest on the order of the lists: a channel or quality position is the
 * stored number itself, while a frequency position is one more than the rate's place in
 * kListRates. Toward the controls a value without an entry is replaced by a valid one; toward the
 * record a missing selection becomes -1, or 0 for the frequency.
 */
#include "forms/advanced_entries.h"

#include <algorithm>

#include "audio/wave_format.h"
#include "foundation/format.h"
#include "lame/command_line.h"
#include "platform/registry.h"

namespace {

constexpr char16_t kHostSettingsKey[] = u"Software\\Tharsley\\Aurvanta\\Korvel";

// The position is the channel mode number, so the order must match the names the settings string
// uses: 3 is joint stereo in both.
constexpr const char16_t* kChannelTexts[kChannelEntries] = {
    u"[auto]",
    u"1  'mono'",
    u"2  'stereo [auto]'  (CD)",
    u"2  'joint stereo'  (CD)",
    u"2  'forced joint stereo'  (CD)",
    u"2  'dual channels'  (CD)",
    u"2  'forced stereo'  (CD)"};

// The position is stored as the quality, so an entry added anywhere but at the end would change
// the meaning of existing records.
constexpr const char16_t* kQualityTexts[kQualityEntries] = {
    u"-q 0 (slowest, high quality)", u"-q 1", u"-q 2", u"-q 3 (default)", u"-q 4",
    u"-q 5", u"-q 6", u"-q 7", u"-q 8", u"-q 9 (fastest, low quality)"};

bool DwordSet(const platform::RegistryKey& key, const char16_t* name) {
    // Any non-zero value counts as set, not just 1.
    return platform::ReadDword(key, name).value_or(0) != 0;
}

// The entry that shows value: below the list the first, beyond it the last.
int32_t EntryFor(int32_t value, int32_t entries) {
    // A quality of 12 shows entry 9, and RecordFrom then stores 9: a value out of range does not
    // survive the round trip.
    return std::clamp(value, 0, entries - 1);
}

// The value of the selected entry, -1 when no entry of the list is selected.
int32_t SelectedValue(int32_t selection, int32_t entries) {
    return selection >= 0 && selection < entries ? selection : -1;
}

}  // namespace

RateTextOptions ReadRateTextOptions() {
    const platform::RegistryKey key = platform::OpenKey(
        platform::RegistryRoot::CurrentUser, kHostSettingsKey, platform::RegistryAccess::Query);
    // Filled by position, inHertz first. Both fields are bool, so reordering them in the struct
    // would swap the settings without a compile error.
    return {DwordSet(key, u"UnitsFreq"), DwordSet(key, u"ZelqNoCDDvdDatHelper")};
}

WideString FrequencyEntryText(int32_t index, const RateTextOptions& options,
                              const LocaleNumberFormat& format) {
    // Entry 0 has no rate, and leaving here also keeps index - 1 inside kListRates.
    if (index < 1 || index >= kFrequencyEntries) return WideString(u"[as source]");
    const int32_t rate = kListRates[static_cast<size_t>(index - 1)];
    // The divisor is a double to keep the fraction: 22050 gives 22.05, where integer division
    // would give 22.
    WideString text = options.inHertz ? IntegerDisplay(rate, format)
                                      : DecimalDisplay(rate / 1000.0, format);
    text.Append(options.inHertz ? u" Hz" : u" kHz");
    if (!options.noMediumNames && rate == 44100) text.Append(u"  (CD)");
    if (!options.noMediumNames && rate == 48000) text.Append(u"  (DAT)");
    return text;
}

WideString FrequencyEntryText(int32_t index) {
    return FrequencyEntryText(index, ReadRateTextOptions(), UserNumberFormat());
}

const char16_t* ChannelEntryText(int32_t index) {
    return kChannelTexts[EntryFor(index, kChannelEntries)];
}

const char16_t* QualityEntryText(int32_t index) {
    return kQualityTexts[EntryFor(index, kQualityEntries)];
}

AdvancedSelections SelectionsFor(const AdvancedRecord& record) {
    AdvancedSelections selections;
    const auto rate = std::find(kListRates.begin(), kListRates.end(), record.frequency);
    // The 1 skips "[as source]": 44100 is at offset 7 and selects entry 8. A rate not in the list,
    // such as 96000, selects entry 0 and is read back as 0.
    selections.frequency =
        rate == kListRates.end() ? 0 : 1 + static_cast<int32_t>(rate - kListRates.begin());
    selections.channel = EntryFor(record.channelMode, kChannelEntries);
    selections.quality = EntryFor(record.quality, kQualityEntries);
    selections.copyright = record.copyright;
    selections.original = record.original;
    selections.crc = record.crc;
    selections.forceIso = record.forceIso;
    selections.extraOptions = record.extraOptions;
    return selections;
}

AdvancedRecord RecordFrom(const AdvancedSelections& selections) {
    AdvancedRecord record;
    record.copyright = selections.copyright;
    record.original = selections.original;
    record.crc = selections.crc;
    record.forceIso = selections.forceIso;
    record.quality = SelectedValue(selections.quality, kQualityEntries);
    // Undoes the offset of SelectionsFor: entry 8 reads kListRates[7], 44100. Entry 0 and no
    // selection both give 0.
    record.frequency = selections.frequency >= 1 && selections.frequency < kFrequencyEntries
                           ? kListRates[static_cast<size_t>(selections.frequency - 1)]
                           : 0;
    record.channelMode = SelectedValue(selections.channel, kChannelEntries);
    // The selections may hold text of any length; the record's limit is applied here.
    record.extraOptions = CutExtraOptions(selections.extraOptions);
    return record;
}

WideString PreviewText(const WideString& settings) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{kWaveTagPcm, 2, 44100, 0, 0, 16, 0});
    return Format(u"Final LAME CLI: %s", BuildCommandLine(settings.Text(), nullptr, format));
}
