/*
 * Turns a settings string into the values the panel opens with, and turns those values back into a
 * string. Reading parses the string once and takes the list restriction, the mode and the advanced
 * options from that one result. Writing starts from the finished mode text and appends options to
 * it. Both directions must agree on option names, defaults and the token that stands for a quote.
 */
#include "forms/panel_settings.h"

#include "foundation/number_text.h"
#include "settings/settings_string.h"

namespace {

// Shared by reader and writer: quality 3 is left out of the text, and a text without -q reads as
// 3.
constexpr int32_t kDefaultQuality = 3;

// A flag is set by a value that reads as a non-zero number.
bool FlagSet(const ParsedSettings& parsed, const char16_t* name) {
    WideString value;
    return Lookup(parsed, name, value) && ReadInteger(value) != 0;
}

// The option brings its own leading space and separator. The value is not escaped here, so it must
// hold no quote.
void AppendQuoted(WideString& text, const char16_t* option, const WideString& value) {
    text.Append(option);
    text.Append(u'"');
    text.Append(value);
    text.Append(u'"');
}

AdvancedRecord ReadRecord(const ParsedSettings& parsed) {
    AdvancedRecord record;
    WideString value;
    // An option that is present but empty counts as absent.
    record.quality = Lookup(parsed, u"q", value) && !value.IsEmpty() ? ReadInteger(value)
                                                                      : kDefaultQuality;
    if (Lookup(parsed, u"freq", value)) record.frequency = ReadInteger(value);
    if (Lookup(parsed, u"channels", value) && !value.IsEmpty())
        record.channelMode = ChannelModeNamed(value);
    record.copyright = FlagSet(parsed, u"copyright_bit");
    // On by default: a missing option gives true, and original_bit="0" gives false.
    record.original = !Has(parsed, u"original_bit") || FlagSet(parsed, u"original_bit");
    record.crc = FlagSet(parsed, u"crc");
    record.forceIso = FlagSet(parsed, u"force_iso");
    if (Lookup(parsed, u"extracli", value) && !value.IsEmpty()) {
        // Quotes come back before the cut, so the cut works on the real text and not on tokens.
        value.ReplaceAll(kQuoteToken, u"\"");
        record.extraOptions = CutExtraOptions(value);
    }
    return record;
}

}  // namespace

PanelSettings ReadPanelSettings(const char16_t* settings) {
    const ParsedSettings parsed = Parse(settings);
    PanelSettings panel;
    panel.cbrOnly = Has(parsed, u"cbr_only");
    panel.mode = ReadModeValue(parsed);
    panel.record = ReadRecord(parsed);
    return panel;
}

void ShowModeSettings(const PanelSettings& settings, clEncodingModes& modes) {
    modes.FillList(settings.cbrOnly);
    modes.SelectMode(settings.mode.mode);
    modes.ApplyMode(settings.mode.value);
}

WideString WritePanelSettings(const WideString& modeText, const AdvancedRecord& record) {
    WideString text(modeText);
    if (record.quality != kDefaultQuality) {
        // A bare negative number would read back as an option of its own.
        if (record.quality < 0) {
            // Quality -1 gives -q "-1", while 5 gives -q 5.
            AppendQuoted(text, u" -q ", IntegerText(record.quality));
        } else {
            text.Append(u" -q ");
            text.Append(IntegerText(record.quality));
        }
    }
    if (record.frequency != 0) AppendQuoted(text, u" -freq=", IntegerText(record.frequency));
    if (record.channelMode != 0)
        AppendQuoted(text, u" -channels=", ChannelModeName(record.channelMode));
    if (record.copyright) text.Append(u" -copyright_bit=\"1\"");
    if (!record.original) text.Append(u" -original_bit=\"0\"");
    if (record.crc) text.Append(u" -crc=\"1\"");
    if (record.forceIso) text.Append(u" -force_iso=\"1\"");
    if (!record.extraOptions.IsEmpty()) {
        WideString extra(record.extraOptions);
        // A quote inside the value would end it early.
        extra.ReplaceAll(u"\"", kQuoteToken);
        AppendQuoted(text, u" --extracli=", extra);
    }
    return text;
}
