/*
 * Converts channel modes to names and back, compares records and cuts extra options to the
 * record's limit. The name functions share one table but are not exact inverses: mode 0 is named
 * "stereo", which reads back as 2.
 */
#include "forms/advanced_record.h"

namespace {

constexpr const char16_t* kChannelModeNames[kChannelModeCount] = {
    u"", u"mono", u"stereo", u"joint stereo", u"forced joint stereo", u"dual channels",
    u"forced stereo"};

constexpr bool IsLeadingSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

const char16_t* ChannelModeName(int32_t mode) {
    return mode > 0 && mode < kChannelModeCount ? kChannelModeNames[mode] : kChannelModeNames[2];
}

int32_t ChannelModeNamed(const WideString& name) {
    for (int32_t mode = 1; mode < kChannelModeCount; ++mode) {
        if (name.EqualsIgnoreCase(kChannelModeNames[mode])) return mode;
    }
    return 0;
}

bool AdvancedRecord::operator==(const AdvancedRecord& other) const {
    // A field added to the record must be added here too, or two records that differ only in it
    // compare equal.
    return frequency == other.frequency && channelMode == other.channelMode &&
           quality == other.quality && copyright == other.copyright &&
           original == other.original && crc == other.crc && forceIso == other.forceIso &&
           extraOptions.View() == other.extraOptions.View();
}

WideString CutExtraOptions(const WideString& text) {
    if (text.Length() <= kExtraOptionsUnits) return text;
    int32_t units = kExtraOptionsUnits;
    // Half a character would leave text that is not UTF-16 in the settings string.
    if (IsLeadingSurrogate(text.CharAt(units))) --units;
    return text.Substring(1, units);
}
