// enchost encode end to end: real files through the built plug-in and the real LAME, the MP3
// decoded again with libmpg123 for rate, channels, length and content.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "host_fixtures.h"
#include "support/scoped_environment.h"

namespace {

using host_test::RunHost;
using host_test::TempFolder;

// Source length for the format cases. The frame count is this times the source rate, cut to a
// whole number: 66150 at 44100 Hz, and 16537 at 11025 Hz, where the product is 16537.5. The
// expected length uses it again with the output rate, so a resampled file is still held to 1.5 s.
constexpr double kSeconds = 1.5;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Power of one frequency in one channel (Goertzel), normalised by length.
double TonePower(const host_test::Decoded& decoded, int channel, double frequency) {
    // Taken from the decoded rate, not the source's, so a tone keeps its frequency in Hz after the
    // encoder has resampled.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / decoded.rate);
    double previous = 0, before = 0;
    const int64_t frames = decoded.Frames();
    for (int64_t i = 0; i < frames; ++i) {
        // The recurrence needs the last two states, so they must shift in this order: the older
        // one first, then the newer.
        const double current =
            decoded.samples[static_cast<size_t>(i * decoded.channels + channel)] +
            coefficient * previous - before;
        before = previous;
        previous = current;
    }
    // Squared magnitude from the two final states. Dividing by the squared length gives about a
    // quarter of the squared amplitude, whatever the duration: a tone of amplitude 0.3 measures
    // about 0.0225. With no frames the result is 0/0, a NaN, which fails whichever comparison it
    // meets.
    const double power = previous * previous + before * before - coefficient * previous * before;
    return power / (static_cast<double>(frames) * static_cast<double>(frames));
}

struct EncodeCase {
    const char* name;
    const char* file;  // input name; its extension picks nothing, the format does
    int format;
    int channels;
    int rate;
    const char* settings;
    // Stated apart from the source rate because settings can move it: 22050 Hz with -b 320 is
    // expected to come out at 44100.
    int expectedRate;
    int expectedChannels;
};

// The bool selects --memory, so both output paths must meet the same expectations.
class EncodeFiles : public testing::TestWithParam<std::tuple<EncodeCase, bool>> {};

// Tone c sits at 440 x (c + 1) Hz. Stereo output keeps left and right apart, mono holds both,
// and a 5.1 mix puts front left on the left and front right on the right.
void ExpectTonesWhereTheMixPutsThem(const host_test::Decoded& decoded, int sourceChannels) {
    // One channel cannot show separation, so only presence is checked. A 0.3 tone that mixing has
    // halved still measures about 0.0056, above the 0.001 limit.
    if (decoded.channels == 1) {
        EXPECT_GT(TonePower(decoded, 0, 440), 1e-3);
        if (sourceChannels > 1) {
            EXPECT_GT(TonePower(decoded, 0, 880), 1e-3);
        }
        // Control measurement where no source has a tone, so broadband noise cannot pass for the
        // tones above. At 8000 Hz output, 5000 Hz folds to 3000 Hz, which is empty too.
        EXPECT_LT(TonePower(decoded, 0, 5000), 1e-5);
        return;
    }
    // Must be fatal, because the lines below index channel 1. It leaves only this helper, not the
    // calling test.
    ASSERT_EQ(decoded.channels, 2);
    // A factor of 20 in power is about 4.5 in amplitude. The ratio tolerates lossy coding and
    // different mix levels. The other channels of a 5.1 source start at 1320 Hz, so they do not
    // disturb these two frequencies.
    EXPECT_GT(TonePower(decoded, 0, 440), 20 * TonePower(decoded, 1, 440))
        << "left tone leaks right";
    EXPECT_GT(TonePower(decoded, 1, 880), 20 * TonePower(decoded, 0, 880))
        << "right tone leaks left";
    // The ratios say nothing about level; this one rejects output that is nearly silent.
    EXPECT_GT(TonePower(decoded, 0, 440), 1e-3);
}

TEST_P(EncodeFiles, DecodedResultHasTheRateChannelsLengthAndTones) {
    const auto& [c, memory] = GetParam();
    TempFolder folder;
    const std::string input = folder / c.file;
    const auto frames = static_cast<int64_t>(kSeconds * c.rate);
    ASSERT_TRUE(host_test::WriteSignal(input, c.format, c.channels, c.rate, frames,
                                       host_test::TonePerChannel(c.rate, 0.3)));
    std::vector<std::string> arguments = {"encode", "--settings", c.settings,
                                          input,    "-o",         folder / "out.mp3"};
    if (memory) arguments.push_back("--memory");
    const auto run = RunHost(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "1 of 1 file converted")) << run.out;

    const host_test::Decoded decoded = host_test::DecodeMp3File(folder / "out.mp3");
    // Fatal, since the rate, channels and samples mean nothing after a failed decode.
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.rate, c.expectedRate);
    EXPECT_EQ(decoded.channels, c.expectedChannels);
    // LAME's delay and padding: the decoder trims them when the stream's header says how much.
    const double expectedFrames = kSeconds * c.expectedRate;
    // The slack is counted in MP3 frames of 1152 samples: one short, three long. For 1.5 s at
    // 44100 Hz the length must lie between 64998 and 69606.
    EXPECT_GT(decoded.Frames(), expectedFrames - 1152);
    EXPECT_LT(decoded.Frames(), expectedFrames + 3 * 1152);
    ExpectTonesWhereTheMixPutsThem(decoded, c.channels);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. 320 kbit/s exists only at the MPEG-1 rates, which is why the last row expects a
// higher rate than its source has.
const EncodeCase kCases[] = {
    {"wav16_stereo", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "-V 2", 44100, 2},
    {"wav24_48k", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, "", 48000, 2},
    {"wav_float", "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, "-V 4", 44100, 2},
    {"wav_double_mono", "a.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, "", 44100, 1},
    {"wav_u8_mono_11k", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, "", 11025, 1},
    {"wavex_5_1", "a.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6, 48000, "-V 2", 48000, 2},
    {"alaw_8k", "a.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 1, 8000, "", 8000, 1},
    {"flac16", "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, "-V 2", 44100, 2},
    {"aiff24", "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 44100, "", 44100, 2},
    {"ogg", "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, "", 44100, 2},
    {"forced_mono", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "-V 2 -channels=\"mono\"",
     44100, 1},
    {"rate_32k", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, "-V 2 -freq=\"32000\"", 32000,
     2},
    {"bitrate_moves_rate", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, "-b 320", 44100, 2},
};

// Crosses the 13 rows with both output modes, giving 26 tests with names such as
// forced_mono_memory.
INSTANTIATE_TEST_SUITE_P(Sources, EncodeFiles,
                         testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<EncodeCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_memory" : "_file");
                         });

// Four good inputs and a missing one share three jobs and one pair of logs. The bad input must
// turn the exit status to 1 without costing the others their output.
TEST(EncodeBatch, ParallelJobsConvertTheGoodFilesAndLogEveryEncoder) {
    TempFolder folder;
    std::vector<std::string> arguments = {"encode",
                                          "-j",
                                          "3",
                                          "--output-dir",
                                          folder.Path().string(),
                                          "--trace",
                                          folder / "trace.log",
                                          "--errors",
                                          folder / "errors.log"};
    for (int i = 0; i < 4; ++i) {
        const std::string input = folder / ("in" + std::to_string(i) + ".wav");
        ASSERT_TRUE(host_test::WriteSignal(input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                                           host_test::TonePerChannel(44100)));
        arguments.push_back(input);
    }
    arguments.push_back(folder / "missing.wav");
    const auto run = RunHost(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.out, "4 of 5 files converted")) << run.out;
    EXPECT_TRUE(Contains(run.err, "missing.wav: cannot read the input")) << run.err;
    for (int i = 0; i < 4; ++i) {
        const host_test::Decoded decoded =
            host_test::DecodeMp3File(folder / ("in" + std::to_string(i) + ".mp3"));
        EXPECT_TRUE(decoded.ok && decoded.channels == 2 && decoded.Frames() > 40000) << i;
    }
    const std::string trace = host_test::ReadBytes(folder / "trace.log");
    std::string utf8;
    // The log is UTF-16LE, so the even offsets hold the low bytes. Writing the bound as i + 1
    // avoids wrapping below zero on an empty log.
    for (size_t i = 0; i + 1 < trace.size(); i += 2) utf8 += trace[i];  // the names are ASCII
    size_t begins = 0;
    for (size_t at = 0;
         (at = utf8.find("->->  [clEncoder::BeginConversion]", at)) != std::string::npos; ++at)
        ++begins;
    // One per good input: the missing file fails before a conversion begins.
    EXPECT_EQ(begins, 4u);
    EXPECT_EQ(host_test::ReadBytes(folder / "errors.log"), "");
}

// A plug-in copy beside a stand-in LAME program: how the host reports what went wrong in LAME.
class StandInLame : public testing::Test {
  protected:
    // Copies only the plug-in. Tests add a LAME themselves, and MissingLameIsNamed depends on
    // there being none.
    void SetUp() override {
        std::filesystem::copy_file(MP3_PLUGIN_PATH, folder / kPluginFileName);
        input = folder / "in.wav";
        // Longer than a pipe holds, so a LAME that stops reading is noticed.
        ASSERT_TRUE(host_test::WriteSignal(input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                                           3 * 44100, host_test::TonePerChannel(44100)));
    }
    void InstallLame(const std::string& script) {
        host_test::PluginWithStandInLame(folder, script);
    }
    // Passes false to RunHost because the arguments already name the plug-in copy. Both modes
    // write to the same out.mp3, so a leftover from one pass would show in the next.
    host_test::HostRun Encode(bool memory) {
        std::vector<std::string> arguments = {"encode",   input,
                                              "-o",       folder / "out.mp3",
                                              "--errors", folder / "errors.log",
                                              "--plugin", folder / kPluginFileName};
        if (memory) arguments.push_back("--memory");
        return RunHost(arguments, false);
    }

    TempFolder folder;
    std::string input;
};

// The script never reads its input, so the failure surfaces as a broken write to the pipe rather
// than as exit status 3.
TEST_F(StandInLame, ExitingEarlyFailsTheFileAndLeavesNoOutput) {
    InstallLame("exit 3");
    for (const bool memory : {false, true}) {
        const auto run = Encode(memory);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(
            Contains(run.err, "in.wav: the plug-in failed: Error writing audio data to StdIn Pipe"))
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.mp3")) << memory;
        // The plug-in's own error lines still reach the error log, in UTF-16LE.
        EXPECT_FALSE(host_test::ReadBytes(folder / "errors.log").empty());
    }
}

TEST_F(StandInLame, ReadingEverythingButWritingNothingIsAFailure) {
    // This script ends with status 0, so the absent output is the only sign of failure.
    InstallLame("cat >/dev/null");
    for (const bool memory : {false, true}) {
        const auto run = Encode(memory);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "LAME produced no output")) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.mp3")) << memory;
    }
}

// The script's loop leaves the last argument in out. If that is "-" the partial data goes to
// standard output, otherwise to the named file, so one script serves both modes. Its status and
// its stderr text must both reach the message.
TEST_F(StandInLame, ALameThatEndsBadlyAfterWritingFailsTheFileInLamesWords) {
    // Reads everything and writes something, so only its end shows that it failed.
    InstallLame(
        "for a; do out=$a; done\n"
        "cat >/dev/null\n"
        "if [ \"$out\" = - ]; then printf 'partial'; else printf 'partial' >\"$out\"; fi\n"
        "echo 'Error: the disk gave up' >&2\n"
        "exit 4");
    for (const bool memory : {false, true}) {
        const auto run = Encode(memory);
        EXPECT_EQ(run.status, 1) << memory;
        EXPECT_TRUE(Contains(run.err, "in.wav: the plug-in failed: LAME ended with exit status 4"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "Error: the disk gave up")) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out.mp3")) << memory;
    }
}

TEST_F(StandInLame, MissingLameIsNamed) {
    // Declared outside the block so that PATH is restored before the checks run.
    host_test::HostRun run;
    {
        // No lame here, and none beside the plug-in copy.
        const ScopedEnvironment path("PATH", folder.Path().string().c_str());
        run = Encode(false);
    }
    EXPECT_EQ(run.status, 1);
    // Copied character by character into a narrow string, which works because the name is plain
    // ASCII.
    const std::string lame(kBareLameName.begin(), kBareLameName.end());
    EXPECT_TRUE(Contains(run.err, "could not start the LAME encoder '" + lame + "'")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.mp3"));
}

}  // namespace
