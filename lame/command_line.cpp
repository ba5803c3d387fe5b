/*
 * Translates a settings string into LAME options. The pairs are handled first, in their own order,
 * and one of them may change the sample rate in the caller's format; the items that describe the
 * input are derived from that format afterwards, so the order of the steps matters. Defaults fill
 * in when no pair chose a bit rate mode, and the output name comes last.
 */
#include "lame/command_line.h"

#include "foundation/number_text.h"
#include "settings/settings_string.h"

namespace {

// An option text appended when a name or value matches.
struct TextItem {
    const char16_t* key;
    const char16_t* item;
};

// Appends the items of one pair whose name matches case-sensitively; true when it chose a mode.
bool AppendPairItems(const ParsedSettings& parsed, const WideString& name, const WideString& value,
                     clWaveFormat& format, WideString& text) {
    if (name.Equals(u"V")) {
        text.Append(u" -V ");
        text.Append(value);
        return true;
    }
    if (name.Equals(u"b")) {
        // The abr pair adds nothing by itself; it only changes how this number is passed, wherever
        // it stands in the string.
        text.Append(Has(parsed, u"abr") ? u" --abr " : u" -b ");
        int32_t kbps = ReadInteger(value);
        // CheckBitRate gets the rate as a variable and the result is stored back, so the format
        // follows if the rate was adjusted. A free-format bit rate goes out as given.
        if (!Has(parsed, u"freeformat")) {
            uint32_t rate = format.Record().nSamplesPerSec;
            kbps = CheckBitRate(kbps, rate);
            format.SetRate(rate);
        }
        text.Append(IntegerText(kbps));
        return true;
    }
    static constexpr TextItem kFlags[] = {{u"freeformat", u" --freeformat"},
                                          {u"copyright_bit", u" -c"},
                                          {u"crc", u" -p"},
                                          {u"original_bit", u" -o"},
                                          {u"force_iso", u" --strictly-enforce-ISO -t"}};
    for (const auto& flag : kFlags) {
        if (name.Equals(flag.key)) text.Append(flag.item);
    }
    if (name.Equals(u"q")) {
        text.Append(u" -q ");
        text.Append(value);
    }
    if (name.Equals(u"extracli")) {
        WideString extra(value);
        // Quotes are held as a token inside the settings string and become real ones only here.
        extra.ReplaceAll(kQuoteToken, u"\"");
        if (!extra.IsEmpty()) {
            text.Append(u" ");
            text.Append(extra);
        }
    }
    return false;
}

// LAME takes its rates in kilohertz: 22050 becomes 22.05.
WideString KilohertzText(double hertz) {
    return FixedText(hertz / 1000.0, 2);
}

// A mono format settles the mode, whatever the settings ask for. Otherwise a channels text that
// matches no entry adds no item and leaves the choice to LAME.
void AppendChannelMode(const ParsedSettings& parsed, const clWaveFormat& format, WideString& text) {
    if (format.Record().nChannels == 1) {
        text.Append(u" -m m");
        return;
    }
    static constexpr TextItem kModes[] = {{u"joint stereo", u" -m j"},
                                          {u"forced joint stereo", u" -m f"},
                                          {u"dual channels", u" -m d"},
                                          {u"forced stereo", u" -m s"}};
    WideString mode;
    Lookup(parsed, u"channels", mode);
    for (const auto& entry : kModes) {
        if (mode.EqualsIgnoreCase(entry.key)) text.Append(entry.item);
    }
}

}  // namespace

WideString BuildCommandLine(const char16_t* settings, const char16_t* outputName,
                            clWaveFormat& format) {
    const ParsedSettings parsed = Parse(settings);
    const bool toOutput = outputName != nullptr;
    WideString text;
    bool modeChosen = false;
    WideString name, value;
    for (int64_t i = 0; PairAt(parsed, i, name, value); ++i) {
        // The call stands on the right of |=, so it runs for every pair, even once a mode is
        // chosen.
        modeChosen |= AppendPairItems(parsed, name, value, format, text);
    }
    if (!modeChosen) text.Append(Has(parsed, u"cbr_only") ? u" -b 128" : u" -V 4");
    text.Append(u" --noreplaygain");
    // Raw input has no header, so rate, sample width and channel mode have to be told by options.
    if (toOutput) text.Append(u" -r --little-endian");
    // Read only after the loop, because a b pair may have changed it. 44100 is LAME's own default
    // and needs no item.
    const uint32_t rate = format.Record().nSamplesPerSec;
    if (rate != 44100) {
        text.Append(u" -s ");
        text.Append(KilohertzText(rate));
    }
    WideString freq;
    // A freq of 0 counts as no resampling, the same as a missing one.
    if (Lookup(parsed, u"freq", freq) && ReadInteger(freq) != 0) {
        text.Append(u" --resample ");
        text.Append(KilohertzText(ReadInteger(freq)));
    }
    if (toOutput) {
        text.Append(u" --bitwidth ");
        text.Append(IntegerText(format.Record().wBitsPerSample));
    }
    AppendChannelMode(parsed, format, text);
    // Every item brings its own leading blank; the one in front of the whole text is dropped.
    if (text.CharAt(1) == u' ') text = text.Substring(2, text.Length());
    if (toOutput) {
        // The lone dash makes LAME read from standard input.
        text.Append(u" - \"");
        text.Append(outputName);
        text.Append(u"\"");
    }
    return text;
}
