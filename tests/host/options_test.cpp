// The enchost command line: what each form of an option means and which combinations are refused.
#include "host/options.h"

#include <gtest/gtest.h>

#include "host/commands.h"
#include "host/os.h"

namespace {

using host::Command;
using host::ParseArguments;

// The spellings are spread over the options: a value in the next argument (--settings,
// --output-dir), after an equals sign (--priority, --trace) or joined to a short option (-j4).
// Flags and plain file names stand among them, so a value taken from the wrong argument shows up
// in the inputs or in another field.
TEST(EnchostOptions, EncodeReadsEveryOptionInBothSpellings) {
    const auto parsed =
        ParseArguments({"encode", "--settings", "-V 2 -freq=\"48000\"", "--priority=IDLE",
                        "--memory", "--no-tags", "-j4", "--output-dir", "out", "--trace=t.log",
                        "--errors", "e.log", "--plugin", "p.so", "a.wav", "b.flac"});
    // An assertion that stops the test, because the next line dereferences the optional; the
    // parser's own error becomes the failure message.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const host::Options& o = *parsed.options;
    EXPECT_EQ(o.command, Command::Encode);
    EXPECT_EQ(o.settings,
              "-V 2 -freq=\"48000\"");  // a value that starts with a dash is still a value
    EXPECT_EQ(o.priority, "IDLE");      // the plug-in compares it without case
    EXPECT_TRUE(o.memoryOutput);
    // The option is negative and the field positive: --no-tags clears a value that is true by
    // default, as the next test checks.
    EXPECT_FALSE(o.tags);
    EXPECT_EQ(o.jobs, 4);
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.traceFile, "t.log");
    EXPECT_EQ(o.errorsFile, "e.log");
    EXPECT_EQ(o.pluginPath, "p.so");
    // Inputs keep the order of the command line.
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.wav", "b.flac"}));
}

// The same word is an option before the double dash and a file name after it: --memory lands in
// the inputs and leaves memoryOutput false, while -j 2, which stands before the dash pair, still
// counts.
TEST(EnchostOptions, DoubleDashEndsOptionsAndDefaultsHold) {
    const auto parsed = ParseArguments({"encode", "-j", "2", "--", "-odd name.wav", "--memory"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->jobs, 2);
    EXPECT_FALSE(parsed.options->memoryOutput);
    EXPECT_TRUE(parsed.options->tags);
    EXPECT_EQ(parsed.options->inputs, (std::vector<std::string>{"-odd name.wav", "--memory"}));
    EXPECT_TRUE(parsed.options->settings.empty());
}

// The result is rounded, not cut off: 0.0015 s is 1.5 ms and must give 2, where truncation would
// give 1. A fraction such as 600.25 keeps its 250 ms, and zero is a valid duration.
TEST(EnchostOptions, EstimateConvertsSecondsToMilliseconds) {
    struct Case {
        const char* seconds;
        int64_t ms;
    };
    for (const Case& c :
         {Case{"8", 8000}, Case{"0.0015", 2}, Case{"0", 0}, Case{"600.25", 600250}}) {
        const auto parsed =
            ParseArguments({"estimate", "--settings", "-b 320", "--duration", c.seconds});
        ASSERT_TRUE(parsed.options) << c.seconds << ": " << parsed.error;
        EXPECT_EQ(parsed.options->command, Command::Estimate);
        EXPECT_EQ(parsed.options->durationMs, c.ms) << c.seconds;
    }
}

// Each row should break one rule and be valid otherwise, or another error may be reported first.
// That is why the estimate rows that test --strict and --no-tags also carry a good --duration.
TEST(EnchostOptions, RefusedCommandLinesNameTheProblem) {
    struct Case {
        // The arguments start at the command, without the program's name, so an empty list is a
        // bare call.
        std::vector<std::string> arguments;
        // Only a fragment of the message, so that the wording around it can change without
        // breaking the row.
        const char* errorPart;
    };
    const Case cases[] = {
        {{}, "no command"},
        {{"convert", "a.wav"}, "unknown command 'convert'"},
        {{"encode"}, "at least one input"},
        {{"encode", "--bogus", "a.wav"}, "unknown option --bogus"},
        {{"encode", "a.wav", "--settings"}, "--settings needs a value"},
        {{"encode", "-j", "0", "a.wav"}, "-j needs a number"},
        {{"encode", "-j", "65", "a.wav"}, "-j needs a number"},
        {{"encode", "-jx", "a.wav"}, "-j needs a number"},
        {{"encode", "-o", "x.mp3", "a.wav", "b.wav"}, "-o names one output"},
        {{"encode", "-o", "x.mp3", "--output-dir", "d", "a.wav"}, "not both"},
        {{"encode", "--priority", "realtime", "a.wav"}, "--priority must be"},
        {{"encode", "--memory=yes", "a.wav"}, "--memory takes no value"},
        {{"info", "a.wav"}, "unexpected argument 'a.wav'"},
        {{"info", "--memory"}, "belongs to the encode command"},
        {{"estimate", "--strict", "--duration", "5"}, "belongs to the encode command"},
        {{"encode", "--strict=1", "a.wav"}, "--strict takes no value"},
        {{"encode", "--no-tags=no", "a.wav"}, "--no-tags takes no value"},
        {{"estimate", "--no-tags", "--duration", "5"}, "belongs to the encode command"},
        {{"estimate", "--settings", "-V 2"}, "needs --duration"},
        {{"estimate", "--duration", "-3"}, "--duration needs a number"},
        {{"estimate", "--duration", "5s"}, "--duration needs a number"},
        {{"encode", "--duration", "5", "a.wav"}, "--duration belongs to the estimate"},
        {{"configure", "a.wav"}, "unexpected argument 'a.wav'"},
        {{"configure", "--memory"}, "belongs to the encode command"},
        {{"configure", "--duration", "5"}, "--duration belongs to the estimate"},
        {{"encode", "--positions", "a.wav"}, "--positions belongs to the configure command"},
        {{"configure", "--positions=1"}, "--positions takes no value"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseArguments(c.arguments);
        // Expectations rather than assertions, so that one accepted command line does not hide the
        // rows after it.
        EXPECT_FALSE(parsed.options) << c.errorPart;
        EXPECT_NE(parsed.error.find(c.errorPart), std::string::npos) << "got: " << parsed.error;
    }
}

// Everything after the equals sign is one value, with its spaces and inner dashes. The --abr
// without a number passes too: the parser hands the settings text on without judging it.
TEST(EnchostOptions, ConfigureTakesSettingsAndPositions) {
    const auto parsed = ParseArguments({"configure", "--settings=-b 320 --abr", "--positions"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->command, Command::Configure);
    EXPECT_EQ(parsed.options->settings, "-b 320 --abr");
    EXPECT_TRUE(parsed.options->showPositions);
    EXPECT_FALSE(ParseArguments({"configure"}).options->showPositions);
}

// Both are spelled as options but stored as the command, and --plugin may accompany --version
// because it is not tied to encode.
TEST(EnchostOptions, HelpAndVersionNeedNoCommand) {
    EXPECT_EQ(ParseArguments({"--help"}).options->command, Command::Help);
    EXPECT_EQ(ParseArguments({"--version"}).options->command, Command::Version);
    EXPECT_EQ(ParseArguments({"--version", "--plugin", "p.so"}).options->pluginPath, "p.so");
    EXPECT_TRUE(ParseArguments({"encode", "--strict", "a.wav"}).options->strict);
}

TEST(EnchostOutputNames, ExtensionReplacedOrAddedAndFolderApplied) {
    struct Case {
        const char* input;
        // Empty means that the output goes beside the input.
        const char* folder;
        // A string, not a pointer like the others, because one expected name is put together at
        // run time.
        std::string expected;
    };
    // A folder given without a separator at its end is joined with the system's own.
    const std::string joined = std::string("out") + host::os::kPathSeparator + "a.mp3";
    const Case cases[] = {
        {"song.wav", "", "song.mp3"},
        {"dir.v2/song", "", "dir.v2/song.mp3"},  // a dot in a folder name is no extension
        {"music/.hidden", "", "music/.hidden.mp3"},
        {"music/a.b.flac", "", "music/a.b.mp3"},
        {"music/a.flac", "out", joined},
        {"a.flac", "out/", "out/a.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::OutputNameFor(c.input, c.folder, ".mp3"), c.expected) << c.input;
}

}  // namespace
