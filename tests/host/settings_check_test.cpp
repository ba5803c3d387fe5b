// The settings string read before converting: what the plug-in ignores or changes is told, one
// line per item, and what it applies is written as a settings string of its own. The oracle is
// the plug-in itself: its LAME command line for the given text and for the applied text agree.
#include "host/settings_check.h"

#include <gtest/gtest.h>

#include "host/text.h"
#include "host_fixtures.h"
#include "wav_fixture.h"

namespace {

using host::ReadSettingsAsPluginDoes;
using host_test::RunHost;
using host_test::TempFolder;

struct Case {
    const char* settings;
    std::vector<const char*> warnings;  // the start of each line, in order
    const char* applied;
};

const Case kCases[] = {
    // As the panel writes them, and flags with the values the panel gives them: nothing to say.
    {"-V 2", {}, "-V 2"},
    {"-b 320 --abr --freeformat", {}, "-b 320 --abr --freeformat"},
    {"-b 128 -freq=\"48000\" -channels=\"joint stereo\" -copyright_bit=\"1\" -original_bit=\"0\" "
     "-crc=\"1\"",
     {},
     "-b 128 -freq=\"48000\" -channels=\"joint stereo\" -copyright_bit=\"1\" -original_bit=\"0\" "
     "-crc=\"1\""},
    {"-V 0 --extracli=\"--tt {_lameqt_}a b{_lameqt_}\" -FREQ=0 -Channels=MONO --cbr_only",
     {},
     "-V 0 --extracli=\"--tt {_lameqt_}a b{_lameqt_}\" -FREQ=0 -Channels=MONO --cbr_only"},
    {"-b 640 --freeformat", {}, "-b 640 --freeformat"},
    {"", {}, ""},
    // Names glued to their values, or not the plug-in's at all.
    {"-V2", {"'-V2': the plug-in has no setting 'V2' and ignores it (write '-V 2')"}, ""},
    {"-b192", {"'-b192': the plug-in has no setting 'b192' and ignores it (write '-b 192')"}, ""},
    {"--preset standard",
     {"'--preset standard': the plug-in has no setting 'preset' and ignores it (options of LAME"},
     ""},
    {"--resample 32", {"'--resample 32': the plug-in has no setting 'resample'"}, ""},
    {"-v 2 -B 128",
     {"'-v 2': the plug-in has no setting 'v' and ignores it (names are case-sensitive: 'V')",
      "'-B 128': the plug-in has no setting 'B' and ignores it (names are case-sensitive: 'b')"},
     ""},
    {"-b 640 -FREEFORMAT",
     {"'-FREEFORMAT' lifts the bit-rate check but is not passed to LAME"},
     "-b 640 -FREEFORMAT"},
    {"192", {"'192' holds no setting (each starts with a dash) and is ignored"}, ""},
    // Bit rates the check does not allow, and values read by their leading digits.
    {"-b 999",
     {"'-b 999': 999 kbit/s is not an allowed bit rate; the plug-in uses 160 kbit/s (allowed: 8, "
      "16, 24, 32, 40, "
      "48, 56, 64, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320)"},
     "-b 160"},
    {"-b -5",
     {"'-b' has no value: the plug-in uses 160 kbit/s", "'-5': the plug-in has no setting '5'"},
     "-b 160"},
    {"-b 192k --abr", {"'-b 192k' is read as 192 kbit/s"}, "-b 192 --abr"},
    {"-b=abc",
     {"'-b abc': 0 kbit/s is not an allowed bit rate; the plug-in uses 160 kbit/s"},
     "-b 160"},
    // Names without the value they need.
    {"-q -V",
     {"'-q' has no value: LAME gets -q without one", "'-V' has no value: LAME gets -V without one"},
     "-q -V"},
    {"-V 3 -freq -channels --extracli=\"\"",
     {"'-freq' has no value and is ignored", "'-channels' has no value and is ignored",
      "'--extracli' has no value and is ignored"},
     "-V 3"},
    {"--abr -q 2", {"'--abr' has no effect without -b"}, "--abr -q 2"},
    // Rates and channel modes the conversion ignores, holds to its range or reads only once.
    {"-freq=abc", {"'-freq abc' is not a number and is ignored (the input's rate is kept)"}, ""},
    {"-freq=4000", {"'-freq 4000': the plug-in raises 4000 Hz to 8000 Hz"}, "-freq 4000"},
    {"-freq=250000", {"'-freq 250000': the plug-in lowers 250000 Hz to 192000 Hz"}, "-freq 250000"},
    {"-freq=44.1k",
     {"'-freq 44.1k' is read as 44 Hz, which the plug-in raises to 8000 Hz"},
     "-freq 44"},
    {"-freq=48000 -FREQ=32000",
     {"a later '-FREQ 32000' is ignored: the first freq applies"},
     "-freq 48000"},
    {"-channels=quad -channels=mono",
     {"'-channels quad' is not a channel mode and is ignored (mono, stereo, joint stereo,",
      "a later '-channels mono' is ignored: the first channels applies"},
     ""},
};

TEST(SettingsCheck, TellsEachIgnoredOrChangedItemOnceAndWhatApplies) {
    for (const Case& c : kCases) {
        const host::SettingsReading reading = ReadSettingsAsPluginDoes(c.settings);
        ASSERT_EQ(reading.warnings.size(), c.warnings.size())
            << c.settings << ": " << (reading.warnings.empty() ? "" : reading.warnings[0]);
        for (size_t i = 0; i < c.warnings.size(); ++i) {
            EXPECT_EQ(reading.warnings[i].rfind(c.warnings[i], 0), 0u)
                << c.settings << ": " << reading.warnings[i];
        }
        EXPECT_EQ(reading.applied, c.applied) << c.settings;
    }
}

// The plug-in's "Lame encoder settings:" trace line for these settings, without the output name,
// which is a fresh temporary name on every run.
std::string LameOptions(const TempFolder& folder, const std::string& settings) {
    const std::string trace = folder / "trace.log";
    const auto run = RunHost({"encode", "--settings", settings, "--trace", trace, folder / "in.wav",
                              "-o", folder / "out.mp3"});
    const std::string text = host::Utf16LeBytesToUtf8(host_test::ReadBytes(trace));
    const std::string marker = "Lame encoder settings: ";
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return "(no LAME command line; exit " + std::to_string(run.status) + ")";
    const std::string line =
        text.substr(at + marker.size(), text.find_first_of("\r\n", at) - at - marker.size());
    return line.substr(0, line.rfind(" - \""));
}

TEST(SettingsCheck, TheAppliedTextGivesThePluginsOwnLameCommandLine) {
    TempFolder folder;
    host_test::WriteBytes(folder / "in.wav", host_test::WavBytes({.rate = 22050, .frames = 2205}));
    for (const Case& c : kCases) {
        const std::string given = LameOptions(folder, c.settings);
        EXPECT_EQ(given.rfind("(no", 0), std::string::npos) << c.settings << ": " << given;
        EXPECT_EQ(LameOptions(folder, c.applied), given) << c.settings << " read as " << c.applied;
    }
}

}  // namespace
