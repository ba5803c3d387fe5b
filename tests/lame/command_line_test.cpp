/*
 * Checks what BuildCommandLine makes of the settings, the output name and the wave format. It has
 * two results, the returned text and the format passed in, whose sample rate it may change, and
 * the tests look at both. A table compares whole command lines character by character, and a
 * further test follows a changed rate into the byte rate. The last one splits the text into
 * arguments again, to show that quoting keeps each of them whole.
 */
#include "lame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/command_line_split.h"

namespace {

// Byte rate and block size go in as 0. The checks below expect real values, such as 6 bytes for
// two 24-bit channels, so they have to be worked out from the other fields.
clWaveFormat PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    clWaveFormat format;
    WaveFormatRecord record{kWaveTagPcm, channels, rate, 0, 0, bits, 0};
    format.Set(record);
    return format;
}

// The rate and channels describe the source before the call; expectedRate is what the format must
// hold after it.
struct Case {
    const char16_t* settings;
    uint32_t rate;
    uint16_t channels;
    const char16_t* output;  // null: the option text without output items
    const char16_t* expected;
    uint32_t expectedRate;
};

TEST(CommandLine, OptionTextTable) {
    // Bit rate and sample rate have to fit each other. MP3 offers 320 only from 32000 Hz up, so -b
    // 320 moves 22050 to 44100, while 16 exists only below that and moves 44100 down to 22050. A
    // rate that is not offered is replaced, 100 by 160, but --freeformat leaves both numbers
    // alone. In the expected texts -s appears whenever the resulting rate is not 44100.
    const Case cases[] = {
        {u"-V 2", 44100, 2, u"/music/a.mp3",
         u"-V 2 --noreplaygain -r --little-endian --bitwidth 16 - \"/music/a.mp3\"", 44100},
        {u"-V 2", 44100, 2, u"-", u"-V 2 --noreplaygain -r --little-endian --bitwidth 16 - \"-\"",
         44100},
        {u"-b 320 -freq=\"48000\" -channels=\"joint stereo\"", 48000, 2, u"-",
         u"-b 320 --noreplaygain -r --little-endian -s 48 --resample 48 --bitwidth 16 -m j - \"-\"",
         48000},
        {u"-b 320", 22050, 2, u"-",
         u"-b 320 --noreplaygain -r --little-endian --bitwidth 16 - \"-\"", 44100},
        {u"", 44100, 2, u"/a.mp3",
         u"-V 4 --noreplaygain -r --little-endian --bitwidth 16 - \"/a.mp3\"", 44100},
        {u"-V 2 -channels=\"mono\"", 44100, 2, nullptr, u"-V 2 --noreplaygain", 44100},
        // Pair names are matched case-sensitively here, Lookup and Has are not.
        {u"-v 2", 44100, 2, nullptr, u"-V 4 --noreplaygain", 44100},
        {u"-V 2 -V 3", 44100, 2, nullptr, u"-V 2 -V 3 --noreplaygain", 44100},
        {u"--abr -b 128", 44100, 2, nullptr, u"--abr 128 --noreplaygain", 44100},
        {u"-b 128 --abr", 44100, 2, nullptr, u"--abr 128 --noreplaygain", 44100},
        {u"-b 100", 44100, 2, nullptr, u"-b 160 --noreplaygain", 44100},
        {u"-b 1000 --freeformat", 44100, 2, nullptr, u"-b 1000 --freeformat --noreplaygain", 44100},
        {u"-b 640 --freeformat", 22050, 2, nullptr, u"-b 640 --freeformat --noreplaygain -s 22.05",
         22050},
        {u"-b 32", 44100, 2, nullptr, u"-b 32 --noreplaygain", 44100},
        {u"-b 16", 44100, 2, nullptr, u"-b 16 --noreplaygain -s 22.05", 22050},
        {u"-b 8", 11025, 1, u"-",
         u"-b 8 --noreplaygain -r --little-endian -s 11.02 --bitwidth 16 -m m - \"-\"", 11025},
        {u"--extracli=\"\"", 44100, 2, nullptr, u"-V 4 --noreplaygain", 44100},
        {u"--extracli=\"--tt {_lameqt_}My Song{_lameqt_}\"", 44100, 2, nullptr,
         u"--tt \"My Song\" -V 4 --noreplaygain", 44100},
        {u"-copyright_bit=\"0\" -crc=\"1\" -original_bit=\"0\" -force_iso=\"1\"", 44100, 2, nullptr,
         u"-c -p -o --strictly-enforce-ISO -t -V 4 --noreplaygain", 44100},
        {u"-q 2 --freeformat", 44100, 2, nullptr, u"-q 2 --freeformat -V 4 --noreplaygain", 44100},
        {u"-freq=\"0\"", 32000, 2, nullptr, u"-V 4 --noreplaygain -s 32", 32000},
        {u"-freq=\"abc\"", 8000, 2, nullptr, u"-V 4 --noreplaygain -s 8", 8000},
        {u"-freq=\"44100\"", 44100, 2, nullptr, u"-V 4 --noreplaygain --resample 44.1", 44100},
        {u"-channels=\"dual channels\"", 24000, 2, nullptr, u"-V 4 --noreplaygain -s 24 -m d",
         24000},
        {u"-channels=\"FORCED stereo\"", 44100, 2, nullptr, u"-V 4 --noreplaygain -m s", 44100},
        {u"-channels=\"forced joint stereo\"", 44100, 2, nullptr, u"-V 4 --noreplaygain -m f",
         44100},
        {u"-channels=\"stereo\"", 44100, 2, nullptr, u"-V 4 --noreplaygain", 44100},
        {u"-channels=\"joint stereo\"", 44100, 1, nullptr, u"-V 4 --noreplaygain -m m", 44100},
        {u"--cbr_only", 48000, 2, nullptr, u"-b 128 --noreplaygain -s 48", 48000},
        // Only the one space that begins the text is removed.
        {u"--extracli=\" x\"", 44100, 2, nullptr, u" x -V 4 --noreplaygain", 44100},
    };
    for (const Case& c : cases) {
        // The format is built anew for each case because the call may change it, and a moved rate
        // would otherwise leak into the next case.
        clWaveFormat format = PcmFormat(c.rate, c.channels, 16);
        const WideString text = BuildCommandLine(c.settings, c.output, format);
        EXPECT_EQ(std::u16string(text.View()), c.expected)
            << std::string(WideString(c.settings).Narrow());
        EXPECT_EQ(format.Record().nSamplesPerSec, c.expectedRate);
        // The byte rate must follow the final sample rate: 4-byte blocks at 44100 Hz give 176400,
        // even if the source came in at 22050.
        EXPECT_EQ(format.Record().nAvgBytesPerSec, format.Record().nBlockAlign * c.expectedRate);
    }
}

TEST(CommandLine, BitRateCheckRecomputesTheFormat) {
    clWaveFormat format = PcmFormat(22050, 2, 24);
    // 256 is not offered at 22050 Hz, so the rate doubles and the byte rate goes from 132300 to
    // 264600. Only the format matters here, so the text is dropped.
    BuildCommandLine(u"-b 256", u"-", format);
    EXPECT_EQ(format.Record().nSamplesPerSec, 44100u);
    EXPECT_EQ(format.Record().nBlockAlign, 6);
    EXPECT_EQ(format.Record().nAvgBytesPerSec, 6u * 44100u);
}

TEST(CommandLine, TheOutputNameIsOneArgumentOfItsOwn) {
    clWaveFormat format = PcmFormat(44100, 2, 16);
    // The name holds quotes, spaces and something that looks like an option, any of which could
    // split it or add an argument.
    const WideString output(u"/tmp/-\"x\" --tt evil.mp3");
    const WideString text =
        BuildCommandLine(u"--extracli=\"--tt {_lameqt_}A \\{_lameqt_}B{_lameqt_} --ta C:\\\\\"",
                         output.Text(), format);
    // Each {_lameqt_} turns into a quote, and one after a backslash into a literal quote inside
    // the argument, hence A "B. Both backslashes after C: survive because a space follows them in
    // the built text, not a quote.
    const std::vector<std::string> expected = {"--tt",
                                               "A \"B",
                                               "--ta",
                                               "C:\\\\",
                                               "-V",
                                               "4",
                                               "--noreplaygain",
                                               "-r",
                                               "--little-endian",
                                               "--bitwidth",
                                               "16",
                                               "-",
                                               "/tmp/-\"x\" --tt evil.mp3"};
    // The splitter is given the output name besides the text, and must return it unchanged as the
    // last argument.
    EXPECT_EQ(platform::CommandLineArguments(text.View(), output.View()), expected)
        << std::string(WideString(text).Narrow());
    // A text that ends in another name than the given output yields no arguments at all.
    EXPECT_FALSE(platform::CommandLineArguments(u"-V 2 - \"other\"", output.View()));
}

}  // namespace
