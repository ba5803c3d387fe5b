/*
 * Gives one slider its meaning in four encoding modes and turns the mode part of the settings
 * string into control states and back. The position is a reversed quality index for VBR, an index
 * into kBitRates for CBR and ABR, and the bit rate itself for free format. The class stores no
 * mode or value of its own: the label and the written text are worked out afresh from the list's
 * selection and the slider's position. The list must therefore be filled and the mode selected
 * before ApplyMode, and a position means nothing until ApplyMode has scaled the slider for that
 * mode.
 */
#include "forms/encoding_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/format.h"
#include "foundation/number_text.h"
#include "settings/bit_rate_tables.h"

namespace {

// One index per half step of -V, so 18 stands for -V 9.
constexpr int32_t kQualitySteps = static_cast<int32_t>(kVariableRates.size()) - 1;  // 18
constexpr int32_t kLastBitRate = static_cast<int32_t>(kBitRates.size()) - 1;        // 17
constexpr int32_t kDefaultQualityIndex = 8;                                         // -V 4
constexpr int32_t kDefaultBitRateIndex = 13;                                        // 160
// Stops the build when a change to the table moves 160 away from the default index.
static_assert(kBitRates[kDefaultBitRateIndex] == 160);
constexpr int32_t kFreeFormatLowest = 320;
constexpr int32_t kFreeFormatHighest = 640;
constexpr int32_t kFreeFormatDefault = 384;

struct SliderScale {
    int32_t minimum;
    int32_t maximum;
    int32_t step;  // tick frequency and page size alike
};

SliderScale ScaleOf(EncodingMode mode) {
    switch (mode) {
        case EncodingMode::Cbr:
        case EncodingMode::Abr:
            return {0, kLastBitRate, 1};
        case EncodingMode::FreeFormat:
            // The 10 sets only ticks and page size. Nothing here rounds to it, so a position of
            // 325 is shown and written as 325.
            return {kFreeFormatLowest, kFreeFormatHighest, 10};
        default:
            return {0, kQualitySteps, 1};
    }
}

int32_t PositionFor(EncodingMode mode, int32_t value) {
    switch (mode) {
        case EncodingMode::Cbr:
        case EncodingMode::Abr: {
            // A rate missing from the table, kModeDefault included, gets the default entry and not
            // its nearest neighbour.
            const auto found = std::find(kBitRates.begin(), kBitRates.end(), value);
            return found == kBitRates.end() ? kDefaultBitRateIndex
                                            : static_cast<int32_t>(found - kBitRates.begin());
        }
        case EncodingMode::FreeFormat:
            return value >= kFreeFormatLowest && value <= kFreeFormatHighest ? value
                                                                             : kFreeFormatDefault;
        default:
            // Reversed, so that the slider's maximum is the best quality: index 0 sits at 18.
            // kModeDefault is out of range and becomes index 8, position 10.
            return kQualitySteps - (value >= 0 && value <= kQualitySteps ? value
                                                                          : kDefaultQualityIndex);
    }
}

// A slider keeps its position inside its range; a position from elsewhere is taken as the
// nearest end, so that it never reads outside the estimate table.
int32_t QualityIndexAt(int32_t position) {
    // Undoes the reversal in PositionFor: position 10 gives index 8, which is -V 4.
    return kQualitySteps - std::clamp(position, 0, kQualitySteps);
}

int32_t BitRateAt(int32_t position) {
    // Unlike QualityIndexAt, a position beyond either end gives the first rate.
    return kBitRates[position < 0 || position > kLastBitRate ? 0 : position];
}

// Doubles and truncates toward zero; values beyond 32 bits stay beyond the quality range.
int32_t DoubledQuality(double quality) {
    // 2.5 gives 5; 2.3 gives 4.6 and so 4, which is -V 2.
    const double doubled = std::trunc(quality * 2.0);
    // Negated so that NaN, which fails every comparison, leaves here too; casting it or an
    // oversized double to int32_t is undefined. PositionFor then finds the result out of range and
    // uses the default.
    if (!(doubled < static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (doubled < static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(doubled);
}

const char16_t* SampleRateNote(int32_t kbps) {
    // By default a Windows static control shows && as one ampersand and takes a single one as a
    // shortcut mark.
    if (kbps < 25 || kbps == 144) return u"\t[sample rates: 8, 11, 12, 16, 22 && 24 kHz]";
    if (kbps >= 192) return u"\t[sample rates: 32, 44.1 && 48 kHz]";
    return u"";
}

// The cases are half steps: 0, 4 and 8 are -V 0, 2 and 4.
const char16_t* PresetWord(int32_t qualityIndex) {
    switch (qualityIndex) {
        case 0:
            return u"\t\"extreme\"";
        case 4:
            return u"\t\"standard\"";
        case 8:
            return u"\t\"medium\"";
        default:
            return u"";
    }
}

}  // namespace

const char16_t* ModeListText(EncodingMode mode) {
    switch (mode) {
        case EncodingMode::Cbr:
            return u"Constant Bit Rate (CBR)";
        case EncodingMode::Abr:
            return u"Average Bit Rate (ABR)";
        case EncodingMode::FreeFormat:
            return u"Free Format";
        default:
            return u"Variable Bit Rate (VBR)";
    }
}

ModeValue ReadModeValue(const ParsedSettings& parsed) {
    WideString value;
    // A bit rate outranks a quality: when both are present, V is not looked at. The flag cbr_only
    // leads here even without a bit rate, and abr wins over freeformat.
    if (Lookup(parsed, u"b", value) || Has(parsed, u"cbr_only")) {
        const EncodingMode mode = Has(parsed, u"abr")          ? EncodingMode::Abr
                                  : Has(parsed, u"freeformat") ? EncodingMode::FreeFormat
                                                               : EncodingMode::Cbr;
        return {mode, ReadInteger(value)};
    }
    if (Lookup(parsed, u"V", value) && !value.IsEmpty())
        return {EncodingMode::Vbr, DoubledQuality(ReadDecimal(value))};
    return {EncodingMode::Vbr, kModeDefault};
}

WideString QualityText(int32_t qualityIndex) {
    // Halves end in .0 or .5, so one decimal is exact and only whole numbers are shortened: 8
    // gives "4.0", then "4".
    WideString text = Format(u"%.1f", qualityIndex * 0.5);
    text.ReplaceAll(u".0", u"");
    return text;
}

WideString ModeLabel(EncodingMode mode, int32_t position) {
    WideString label;
    if (mode == EncodingMode::Vbr) {
        const int32_t index = QualityIndexAt(position);
        label.Append(u"Quality -V ");
        label.Append(QualityText(index));
        label.Append(u"\t[estimated ");
        label.Append(IntegerText(kVariableRates[static_cast<size_t>(index)]));
        label.Append(u"kbps]");
        label.Append(PresetWord(index));
    } else if (mode == EncodingMode::FreeFormat) {
        label.Append(IntegerText(position));
        label.Append(u" kbps freeformat   [check player compatibility]");
    } else {
        const int32_t kbps = BitRateAt(position);
        label.Append(IntegerText(kbps));
        label.Append(u" kbps");
        label.Append(mode == EncodingMode::Abr ? u" ABR" : u" CBR");
        label.Append(SampleRateNote(kbps));
    }
    return label;
}

void clEncodingModes::FillList(bool cbrOnly) {
    if (list_ == nullptr) return;
    // A list of exactly one entry is how SelectMode and CurrentMode later recognise this case.
    // Entries are appended, so the list must be empty before the call.
    if (cbrOnly) {
        list_->Add(ModeListText(EncodingMode::Cbr));
        return;
    }
    // The order must follow the numbers of EncodingMode, because SelectMode uses the number as the
    // list position.
    for (const EncodingMode mode : {EncodingMode::Vbr, EncodingMode::Cbr, EncodingMode::Abr,
                                    EncodingMode::FreeFormat})
        list_->Add(ModeListText(mode));
}

void clEncodingModes::SelectMode(EncodingMode mode) {
    if (list_ == nullptr) return;
    const int32_t count = list_->Count();
    list_->Select(count == 1 ? 0 : std::min(static_cast<int32_t>(mode), count - 1));
}

EncodingMode clEncodingModes::CurrentMode() const {
    // Tested before the selection, since position 0 means CBR in this list but VBR in the full
    // one.
    if (list_ != nullptr && list_->Count() == 1) return EncodingMode::Cbr;
    if (list_ == nullptr) return EncodingMode::Vbr;
    const int32_t selection = list_->Selection();
    if (selection < 0 || selection >= list_->Count()) return EncodingMode::Vbr;
    switch (selection) {
        case 1:
            return EncodingMode::Cbr;
        case 2:
            return EncodingMode::Abr;
        case 3:
            return EncodingMode::FreeFormat;
        default:
            return EncodingMode::Vbr;
    }
}

void clEncodingModes::ApplyMode(int32_t value) {
    slider_.ClearTicks();
    const EncodingMode mode = CurrentMode();
    const SliderScale scale = ScaleOf(mode);
    // The range must come before the position: a Windows trackbar limits a position to its current
    // range, so 384 set under 0 to 18 would be lost.
    slider_.SetRange(scale.minimum, scale.maximum);
    slider_.SetTickFrequency(scale.step);
    slider_.SetPageSize(scale.step);
    slider_.SetPosition(PositionFor(mode, value));
    UpdateLabel();
}

void clEncodingModes::UpdateLabel() {
    // Reads both controls anew, so it also serves after the slider alone has moved.
    label_.SetText(ModeLabel(CurrentMode(), slider_.Position()));
}

WideString clEncodingModes::WriteModeText() const {
    const int32_t position = slider_.Position();
    WideString text;
    switch (CurrentMode()) {
        case EncodingMode::Vbr:
            text.Append(u"-V ");
            // Uses the same conversion as ModeLabel, so the text written matches the label shown.
            text.Append(QualityText(QualityIndexAt(position)));
            break;
        case EncodingMode::FreeFormat:
            text.Append(u"-b ");
            text.Append(IntegerText(position));
            text.Append(u" --freeformat");
            break;
        default:
            // Position 13 gives "-b 160", with " --abr" added for ABR; ReadModeValue tells the
            // modes apart by that flag.
            text.Append(u"-b ");
            text.Append(IntegerText(BitRateAt(position)));
            if (CurrentMode() == EncodingMode::Abr) text.Append(u" --abr");
            break;
    }
    return text;
}
