/*
 * Parses the settings string once, then walks the resulting pairs in order and picks a treatment
 * for each by looking its name up in a rule table. Each treatment appends the item to the applied
 * string, adds a warning, or does both. Two facts are carried from pair to pair: which looked-up
 * names have already occurred and whether a bit rate was given. Checks that need the whole string
 * run after the last pair, and a string that raised no warning is handed back unchanged.
 */
#include "host/settings_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "foundation/utf8.h"
#include "settings/settings_string.h"

namespace host {
namespace {

constexpr uint32_t kLowestRate = 8000;  // the range the plug-in holds its output rate to
constexpr uint32_t kHighestRate = 192000;

// How the plug-in reads a pair of each name. The LAME command line compares names exactly; the
// conversion looks freq and channels up, and abr and cbr_only are tested, ignoring case.
enum class Kind { Verbatim, BitRate, Flag, Extra, Presence, Rate, Channels, Unknown };

struct NameRule {
    const char* name;
    Kind kind;
    bool ignoresCase;
};

// The size must match the entries: a surplus element would have a null name, which the string
// comparisons cannot take.
constexpr std::array<NameRule, 13> kRules = {{
    {"V", Kind::Verbatim, false},
    {"b", Kind::BitRate, false},
    {"q", Kind::Verbatim, false},
    {"freeformat", Kind::Flag, false},
    {"copyright_bit", Kind::Flag, false},
    {"crc", Kind::Flag, false},
    {"original_bit", Kind::Flag, false},
    {"force_iso", Kind::Flag, false},
    {"extracli", Kind::Extra, false},
    {"abr", Kind::Presence, true},
    {"cbr_only", Kind::Presence, true},
    {"freq", Kind::Rate, true},
    {"channels", Kind::Channels, true},
}};

constexpr std::array<const char*, 6> kChannelModes = {
    "mono", "stereo", "joint stereo", "forced joint stereo", "dual channels", "forced stereo"};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a holds.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               // std::tolower is defined only for unsigned char values and EOF, hence the lambda's
               // parameter types; a plain char of a UTF-8 name may be negative.
               return std::tolower(x) == std::tolower(y);
           });
}

bool TakesNumber(Kind kind) {
    return kind == Kind::Verbatim || kind == Kind::BitRate || kind == Kind::Rate;
}

// The result points into the static table, so it stays valid; null means that no rule has the
// name.
const NameRule* RuleFor(const std::string& name) {
    for (const NameRule& rule : kRules) {
        if (rule.ignoresCase ? SameIgnoringCase(name, rule.name) : name == rule.name) return &rule;
    }
    return nullptr;
}

// A rule whose name matches but for letter case, where the plug-in compares exactly.
const NameRule* CaseSlip(const std::string& name) {
    for (const NameRule& rule : kRules) {
        if (!rule.ignoresCase && SameIgnoringCase(name, rule.name)) return &rule;
    }
    return nullptr;
}

// Tries every number from 1 to 320 and lists those CheckBitRate returns unchanged, so the warning
// text cannot drift from the check itself. The rate is set anew each round so that one call cannot
// influence the next.
std::string AllowedBitRates() {
    std::string list;
    for (int32_t kbps = 1; kbps <= 320; ++kbps) {
        uint32_t rate = 44100;
        if (CheckBitRate(kbps, rate) == kbps)
            list += (list.empty() ? "" : ", ") + std::to_string(kbps);
    }
    return list;
}

// One parsed item in two encodings: UTF-8 for comparing, messages and the applied string, UTF-16
// for the plug-in's own number reading and token replacement.
struct Pair {
    std::string name;
    std::string value;
    WideString wideValue;
};

class Reader {
  public:
    explicit Reader(const std::string& text)
        : text_(text), wide_(Utf8ToUtf16(text)), parsed_(Parse(wide_.c_str())) {}

    SettingsReading Run();

  private:
    void Read(const Pair& pair);
    void ReadBitRate(const Pair& pair);
    void ReadRate(const Pair& pair);
    void ReadChannels(const Pair& pair);
    void ReadUnknown(const Pair& pair);
    // What the user may have meant by a name the plug-in does not know.
    std::string Hint(const Pair& pair, const NameRule* slip) const;
    // The item as the user wrote it: its dash or dashes, name and value.
    std::string Written(const std::string& name, const std::string& value) const;
    std::string Written(const Pair& pair) const { return Written(pair.name, pair.value); }
    // The first pair of a looked-up name is the one that counts; true for it.
    bool FirstOf(const NameRule& rule, const Pair& pair);
    void Keep(const std::string& name, const std::string& value);
    void Warn(std::string line) { reading_.warnings.push_back(std::move(line)); }

    std::string text_;
    // Must stay declared before parsed_: members are initialized in this order, and parsed_ is
    // built from this string's characters.
    std::u16string wide_;
    ParsedSettings parsed_;
    // Holds the names as the rule table spells them, so "FREQ" and "freq" count as the same
    // lookup.
    std::vector<std::string> seenLookups_;
    bool bitRateSeen_ = false;
    SettingsReading reading_;
};

SettingsReading Reader::Run() {
    WideString name, value;
    for (int64_t i = 0; PairAt(parsed_, i, name, value); ++i) {
        Read({Utf16ToUtf8(name.View()), Utf16ToUtf8(value.View()), value});
    }
    // An empty string or one of spaces alone is a valid way to ask for the defaults and gets no
    // warning.
    if (parsed_.names.Count() == 0 && text_.find_first_not_of(' ') != std::string::npos) {
        Warn("'" + text_ + "' holds no setting (each starts with a dash) and is ignored");
    }
    // Asked only after the loop, since -b may stand behind abr in the string.
    if (Has(parsed_, u"abr") && !bitRateSeen_)
        Warn("'" + Written("abr", "") + "' has no effect without -b");
    // Without a warning the user's own text replaces the rebuilt one, which keeps its spacing and
    // quoting exactly.
    if (reading_.warnings.empty()) reading_.applied = text_;
    return reading_;
}

void Reader::Read(const Pair& pair) {
    const NameRule* rule = RuleFor(pair.name);
    if (rule == nullptr) return ReadUnknown(pair);
    switch (rule->kind) {
        case Kind::Verbatim:
            // Unlike most items without a value, this one is kept after the warning, because the
            // bare option still reaches LAME.
            if (pair.value.empty())
                Warn("'" + Written(pair) + "' has no value: LAME gets -" + pair.name +
                     " without one");
            return Keep(pair.name, pair.value);
        case Kind::BitRate:
            return ReadBitRate(pair);
        case Kind::Flag:
        case Kind::Presence:
            return Keep(pair.name, "");
        case Kind::Extra: {
            // The decoded copy serves only the test for emptiness; the value kept still has its
            // quote tokens.
            WideString decoded = pair.wideValue;
            decoded.ReplaceAll(kQuoteToken, u"\"");
            if (!decoded.IsEmpty()) return Keep(pair.name, pair.value);
            return Warn("'" + Written(pair) + "' has no value and is ignored");
        }
        case Kind::Rate:
            if (FirstOf(*rule, pair)) ReadRate(pair);
            return;
        case Kind::Channels:
            if (FirstOf(*rule, pair)) ReadChannels(pair);
            return;
        // No table entry has this kind, as unknown names left above with a null rule; the case
        // completes the switch.
        case Kind::Unknown:
            break;
    }
}

void Reader::ReadBitRate(const Pair& pair) {
    // Set before the value is looked at, so even a bare -b counts for the abr check in Run.
    bitRateSeen_ = true;
    const int32_t number = ReadInteger(pair.wideValue);
    uint32_t rate = 44100;
    // A free-format stream takes any number; otherwise only the MPEG bit rates pass.
    const int32_t used = Has(parsed_, u"freeformat") ? number : CheckBitRate(number, rate);
    // Keeps the number in use rather than the text, also when the value is missing or refused.
    Keep(pair.name, std::to_string(used));
    if (pair.value.empty())
        return Warn("'" + Written(pair) + "' has no value: the plug-in uses " +
                    std::to_string(used) + " kbit/s");
    if (used != number) {
        return Warn("'" + Written(pair) + "': " + std::to_string(number) +
                    " kbit/s is not an allowed bit rate; the plug-in uses " + std::to_string(used) +
                    " kbit/s (allowed: " + AllowedBitRates() + ")");
    }
    // The number passed, so only its spelling can differ, as when "0192" is taken as 192.
    if (pair.value != std::to_string(number))
        Warn("'" + Written(pair) + "' is read as " + std::to_string(number) + " kbit/s");
}

void Reader::ReadRate(const Pair& pair) {
    const int32_t number = ReadInteger(pair.wideValue);
    if (pair.value.empty()) return Warn("'" + Written(pair) + "' has no value and is ignored");
    if (number == 0) {
        // Zero is ambiguous: "0" or "000" is a real zero and is kept, while any other text that
        // reads as zero, such as "abc", was no number.
        if (pair.value.find_first_not_of('0') == std::string::npos)
            return Keep(pair.name, pair.value);
        return Warn("'" + Written(pair) +
                    "' is not a number and is ignored (the input's rate is kept)");
    }
    Keep(pair.name, std::to_string(number));
    // Clamped in 64 bits because the number is signed and the limits are not; a negative rate
    // would otherwise compare as a huge one. So 4000 is held at 8000, 250000 at 192000 and -5 at
    // 8000.
    const int64_t held = std::clamp<int64_t>(number, kLowestRate, kHighestRate);
    const std::string change =
        held == number ? ""
                       : std::string(held > number ? "the plug-in raises" : "the plug-in lowers");
    // When the spelling differs and the rate is also out of range, both facts go into one warning.
    if (pair.value != std::to_string(number)) {
        const std::string read =
            "'" + Written(pair) + "' is read as " + std::to_string(number) + " Hz";
        return Warn(change.empty()
                        ? read
                        : read + ", which " + change + " to " + std::to_string(held) + " Hz");
    }
    if (!change.empty())
        Warn("'" + Written(pair) + "': " + change + " " + pair.value + " Hz to " +
             std::to_string(held) + " Hz");
}

void Reader::ReadChannels(const Pair& pair) {
    if (pair.value.empty()) return Warn("'" + Written(pair) + "' has no value and is ignored");
    for (const char* mode : kChannelModes) {
        // The match ignores case, but the user's spelling is what is kept.
        if (SameIgnoringCase(pair.value, mode)) return Keep(pair.name, pair.value);
    }
    std::string modes;
    for (const char* mode : kChannelModes) modes += (modes.empty() ? "" : ", ") + std::string(mode);
    Warn("'" + Written(pair) + "' is not a channel mode and is ignored (" + modes + ")");
}

// Reached only when RuleFor found nothing. Apart from freeformat in the wrong case, such a pair is
// left out of the applied string.
void Reader::ReadUnknown(const Pair& pair) {
    const NameRule* slip = CaseSlip(pair.name);
    if (slip != nullptr && std::string(slip->name) == "freeformat") {
        // The bit-rate check asks for the name ignoring case; the LAME option is written only
        // exactly.
        Keep(pair.name, "");
        return Warn("'" + Written(pair) +
                    "' lifts the bit-rate check but is not passed to LAME (names are "
                    "case-sensitive: 'freeformat')");
    }
    Warn("'" + Written(pair) + "': the plug-in has no setting '" + pair.name +
         "' and ignores it (" + Hint(pair, slip) + ")");
}

std::string Reader::Hint(const Pair& pair, const NameRule* slip) const {
    if (slip != nullptr) return "names are case-sensitive: '" + std::string(slip->name) + "'";
    // "-V2" parses as a name "V2" without a value.
    for (const NameRule& rule : kRules) {
        const std::string name = rule.name;
        // For "V2" the rule "V" is a prefix and the next character is a digit, so the hint is to
        // write '-V 2'. The digit test keeps a word that merely starts with "b" from being taken
        // for a bit rate.
        if (TakesNumber(rule.kind) && pair.value.empty() && pair.name.size() > name.size() &&
            pair.name.compare(0, name.size(), name) == 0 &&
            std::isdigit(static_cast<unsigned char>(pair.name[name.size()]))) {
            return "write '" + Written(name, pair.name.substr(name.size())) + "'";
        }
    }
    return "options of LAME itself go in --extracli=\"...\"";
}

bool Reader::FirstOf(const NameRule& rule, const Pair& pair) {
    if (std::find(seenLookups_.begin(), seenLookups_.end(), rule.name) == seenLookups_.end()) {
        // Recorded before the value is read, so a first pair with an unusable value still claims
        // the name and later ones are ignored.
        seenLookups_.push_back(rule.name);
        return true;
    }
    Warn("a later '" + Written(pair) + "' is ignored: the first " + rule.name + " applies");
    return false;
}

std::string Reader::Written(const std::string& name, const std::string& value) const {
    // The parsed pair no longer has its dashes, so the original text is searched for them.
    const bool doubleDash = text_.find("--" + name) != std::string::npos;
    std::string item = (doubleDash ? "--" : "-") + name;
    if (value.empty()) return item;
    // Quotes go around a value with a space, as in -channels "joint stereo", so that it stays one
    // value when the applied string is read as settings.
    return item + " " + (value.find(' ') != std::string::npos ? "\"" + value + "\"" : value);
}

void Reader::Keep(const std::string& name, const std::string& value) {
    if (!reading_.applied.empty()) reading_.applied += ' ';
    reading_.applied += Written(name, value);
}

}  // namespace

SettingsReading ReadSettingsAsPluginDoes(const std::string& settings) {
    // Run appends to the reader's members, so each string gets a new Reader and a single Run.
    return Reader(settings).Run();
}

}  // namespace host
