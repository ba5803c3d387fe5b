// enchost's commands against the real plug-in: its answers, and the one-line errors for inputs,
// outputs, logs and plug-ins that cannot be used.
#include "host/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "host_fixtures.h"
#include "support/scoped_environment.h"
#include "wav_fixture.h"

namespace {

using host_test::RunHost;
using host_test::TempFolder;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(EnchostInfo, PrintsThePluginsAnswers) {
    const auto run = RunHost({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "plug-in: " MP3_PLUGIN_PATH "\n"));
    EXPECT_TRUE(Contains(run.out, "extension: .mp3\n"));
    EXPECT_TRUE(Contains(run.out, "licence: ")) << run.out;
    EXPECT_FALSE(Contains(run.out, "(no answer)")) << run.out;
}

TEST(EnchostEstimate, PassesSettingsAndMillisecondsThrough) {
    struct Case {
        const char* settings;
        const char* seconds;
        const char* bytes;
    };
    // rate (kbit/s) x 125 x milliseconds / 1000
    for (const Case& c : {Case{"-V 2", "8", "190000 bytes"}, Case{"-b 320", "0.001", "40 bytes"},
                          Case{"", "60", "1200000 bytes"}}) {
        const auto run = RunHost({"estimate", "--settings", c.settings, "--duration", c.seconds});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind(c.bytes, 0), 0u) << run.out;
    }
}

TEST(EnchostPlugin, UnloadablePluginsAreOneLineAndExitOne) {
    TempFolder folder;
    host_test::WriteBytes(folder / "junk.so", "not a library");
    std::string noExports;
    // A real library of the system that is no plug-in.
#ifdef _WIN32
    for (const char* candidate : {"C:\\windows\\system32\\shlwapi.dll"}) {
#else
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/libsndfile.so.1", "/lib/x86_64-linux-gnu/libsndfile.so.1"}) {
#endif
        if (std::filesystem::exists(candidate)) noExports = candidate;
    }
    struct Case {
        std::string plugin;
        const char* errorPart;
        bool namesFile;  // a file the loader refused is named, as the system's loader names it
    };
    std::vector<Case> cases = {{folder / "missing.so", "cannot load the plug-in", true},
                               {folder / "junk.so", "cannot load the plug-in", true}};
    if (!noExports.empty()) cases.push_back({noExports, "has no export ENC_Create", false});
    for (const Case& c : cases) {
        const auto run = RunHost({"info", "--plugin", c.plugin}, false);
        EXPECT_EQ(run.status, 1) << c.plugin;
        EXPECT_TRUE(Contains(run.err, c.errorPart)) << run.err;
        if (c.namesFile) {
            EXPECT_TRUE(Contains(run.err, c.plugin)) << run.err;
        }
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
}

TEST(EnchostPlugin, FoundByOptionEnvironmentOrBesideTheProgram) {
    {
        // Neither: the folder above the program (this test binary sits in <build>/tests).
        ScopedEnvironment plugin("MP3LAME_PLUGIN", nullptr);
        const auto run = RunHost({"info"}, false);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Contains(
            run.out, "plug-in: " + std::filesystem::canonical(MP3_PLUGIN_PATH).string() + "\n"))
            << run.out;
    }
    {
        ScopedEnvironment plugin("MP3LAME_PLUGIN", MP3_PLUGIN_PATH);
        EXPECT_EQ(RunHost({"info"}, false).status, 0);
    }
    ScopedEnvironment plugin("MP3LAME_PLUGIN", "/nowhere/mp3lame_plugin.so");
    const auto run = RunHost({"info"}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "/nowhere/mp3lame_plugin.so")) << run.err;
}

TEST(EnchostVersion, NamesEnchostThePluginAndTheLameItRuns) {
    TempFolder standIn, silent;
    struct Case {
        const char* name;
        std::string plugin;
        std::vector<std::string> lines;  // the start of each line
    };
    const Case cases[] = {
        {"the LAME beside the plug-in, first line only",
         host_test::PluginWithStandInLame(standIn, "echo 'LAME stand-in 9.99'\necho more\n"),
         {"enchost " ENCHOST_VERSION,
          "plug-in " + (standIn / kPluginFileName) + ": extension .mp3, MPEG Layer-3",
          "lame " + (standIn / "mp3 (Lame)/lame") + ": LAME stand-in 9.99"}},
        {"a LAME that hangs",
         host_test::PluginWithStandInLame(silent, "exec sleep 60\n"),
         {"enchost ", "plug-in ",
          "lame " + (silent / "mp3 (Lame)/lame") + ": (no answer to --version)"}},
        {"no plug-in: LAME from PATH",
         "/nowhere/mp3lame_plugin.so",
         {"enchost ", "plug-in: cannot load the plug-in: /nowhere/mp3lame_plugin.so", "lame /"}},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunHost({"--version", "--plugin", c.plugin}, false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        std::istringstream out(run.out);
        std::string line;
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(std::getline(out, line)) << c.name << ": " << run.out;
            EXPECT_EQ(line.rfind(expected, 0), 0u) << c.name << ": " << line;
        }
        EXPECT_FALSE(std::getline(out, line)) << c.name << ": " << run.out;
    }
}

TEST(EnchostEncodeErrors, BadInputsAndOutputsFailAloneWithOneLineEach) {
    TempFolder folder;
    const std::string good = folder / "good.wav";
    ASSERT_TRUE(host_test::WriteSignal(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                                       host_test::TonePerChannel(44100)));
    host_test::WriteBytes(folder / "noise.wav", std::string(5000, 'x'));
    host_test::WriteBytes(folder / "a_file", "x");
    // Nine channels: more than the plug-in's channel mixer knows.
    ASSERT_TRUE(host_test::WriteSignal(folder / "nine.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 9,
                                       44100, 4410, host_test::TonePerChannel(44100)));
    host_test::WriteBytes(folder / "ten.wav", host_test::WavBytes({.channels = 10}));
    host_test::WriteBytes(folder / "silent_rate.wav", host_test::WavBytes({.rate = 0}));
    host_test::WriteBytes(folder / "no_channels.wav", host_test::WavBytes({.channels = 0}));
    host_test::WriteBytes(folder / "header_only.wav",
                          host_test::WavBytes({.frames = 0, .declaredFrames = 250000}));
    host_test::WriteBytes(folder / "empty.wav", host_test::WavBytes({.frames = 0}));
    std::filesystem::create_directory(folder / "folder.wav");
    // A Sun/NeXT header at 0 Hz: data offset, size, 16-bit PCM, rate, channels (big-endian).
    host_test::WriteBytes(folder / "silent_rate.au",
                          std::string(".snd\0\0\0\x18\0\0\0\x08\0\0\0\x03\0\0\0\0\0\0\0\x02", 24) +
                              std::string(8, '\x01'));
    const std::string original = host_test::ReadBytes(good);
    struct Case {
        std::vector<std::string> arguments;
        std::string errorPart;
    };
    const std::u16string notFoundWords = NotFoundWords();
    const std::string notFound(notFoundWords.begin(), notFoundWords.end());
    const Case cases[] = {
        {{"encode", folder / "missing.wav"},
         "missing.wav: cannot read the input: No such file or directory"},
        {{"encode", folder / "noise.wav"}, "noise.wav: cannot read the input: "},
        {{"encode", good, "-o", folder / "no/such/folder/out.mp3"}, "cannot write '"},
        {{"encode", "--memory", good, "-o", folder / "no/out.mp3"}, notFound},
        {{"encode", good, "--output-dir", folder / "a_file"}, "is not a folder"},
        {{"encode", good, "-o", good}, "is the input itself"},
        {{"encode", "--memory", good, "-o", good}, "is the input itself"},
#ifndef _WIN32
        // Windows hands enchost.exe its arguments as UTF-16, so a name always converts.
        {{"encode", good, "-o", folder / "bad\xff.mp3"}, "is not UTF-8 text"},
#endif
        {{"encode", folder / "nine.wav"}, "nine.wav: has 9 channels; 1 to 8 are supported\n"},
        {{"encode", folder / "ten.wav"}, "ten.wav: has 10 channels; 1 to 8 are supported\n"},
        {{"encode", folder / "no_channels.wav"},
         "no_channels.wav: has 0 channels; 1 to 8 are supported\n"},
        {{"encode", folder / "silent_rate.wav"}, "silent_rate.wav: its sample rate is 0 Hz\n"},
        {{"encode", folder / "folder.wav"}, "folder.wav: is a directory\n"},
#ifndef _WIN32
        // enchost.exe reads WAV and RF64 only.
        {{"encode", folder / "silent_rate.au"},
         "silent_rate.au: its header gives no usable sample rate or channel count\n"},
#endif
        {{"encode", folder / "header_only.wav"},
         "header_only.wav: holds no audio, though its header promises 5.7 s\n"},
        {{"encode", folder / "empty.wav"}, "empty.wav: holds no audio\n"},
    };
    for (const Case& c : cases) {
        const auto run = RunHost(c.arguments);
        EXPECT_EQ(run.status, 1) << c.errorPart;
        EXPECT_TRUE(Contains(run.err, c.errorPart)) << run.err;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_TRUE(Contains(run.out, "0 of 1 file converted")) << run.out;
    }
    EXPECT_EQ(host_test::ReadBytes(good), original) << "an input was overwritten";
    EXPECT_FALSE(std::filesystem::exists(folder / "noise.mp3"));
    EXPECT_FALSE(std::filesystem::exists(folder / "nine.mp3"))
        << "a refused conversion left its empty output";
    EXPECT_FALSE(std::filesystem::exists(folder / "header_only.mp3"))
        << "an input without audio left an MP3";
}

// A file cut short converts what it holds, as sox and ffmpeg do, and says what is missing.
TEST(EnchostShortInput, CutFileConvertsWhatItHoldsWithOneWarning) {
    TempFolder folder;
    const std::string cut = folder / "cut.wav";
    const std::string whole = folder / "whole.wav";
    host_test::WriteBytes(cut, host_test::WavBytes({.frames = 44100, .declaredFrames = 132300}));
    host_test::WriteBytes(whole, host_test::WavBytes({.frames = 44100}));
    for (const bool memory : {false, true}) {
        std::vector<std::string> arguments = {"encode", cut, whole};
        if (memory) arguments.push_back("--memory");
        const auto run = RunHost(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err,
                  "enchost: " + cut +
                      ": warning: it ends after 1.0 s of the 3.0 s its header promises (44100 of "
                      "132300 frames)\n");
        EXPECT_TRUE(Contains(run.out, "cut.mp3: 1.0 s")) << run.out;
        EXPECT_TRUE(Contains(run.out, "; warning: it ends after 1.0 s")) << run.out;
        EXPECT_EQ(LineCount(run.out), 3u) << run.out;
        EXPECT_TRUE(Contains(run.out, "2 of 2 files converted (1 with a warning), ")) << run.out;
        const host_test::Decoded decoded = host_test::DecodeMp3File(folder / "cut.mp3");
        ASSERT_TRUE(decoded.ok);
        EXPECT_NEAR(static_cast<double>(decoded.Frames()), 44100, 3 * 1152) << "memory " << memory;
    }
}

TEST(EnchostEncodeErrors, TwoInputsForOneOutputRunOnlyTheFirst) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    struct Case {
        std::vector<std::string> inputs;
        std::string refused;
    };
    const Case cases[] = {
        {{folder / "a.wav", folder / "a.flac"},
         "a.flac: its output '" + (folder / "a.mp3") + "' is already the output of"},
        {{folder / "a.wav", folder / "sub/../a.aiff"}, "a.aiff: its output"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"encode"};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        const auto run = RunHost(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, c.refused)) << run.err;
    }
}

TEST(EnchostEncodeErrors, UnwritableLogsStopBeforeAnyConversion) {
    TempFolder folder;
    for (const char* option : {"--trace", "--errors"}) {
        const auto run = RunHost({"encode", option, folder / "no/log.txt", folder / "a.wav"});
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_TRUE(Contains(run.err, "cannot write the ")) << run.err;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
}

TEST(EnchostUsage, UsageErrorsExitTwoWithOneLine) {
    const auto run = RunHost({"encode", "-j", "0", "a.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LineCount(run.err), 1u) << run.err;
}

}  // namespace

namespace {

// What the plug-in will ignore is said once, before any file converts, however many files there
// are; --strict refuses to convert at all.
TEST(EnchostSettingsWarnings, OncePerItemBeforeConvertingAndRefusedUnderStrict) {
    TempFolder folder;
    host_test::WriteBytes(folder / "a.wav", host_test::WavBytes({}));
    host_test::WriteBytes(folder / "b.wav", host_test::WavBytes({}));
    const std::vector<std::string> encode = {"encode", "--settings",     "-V2 -b 999",    "-j",
                                             "2",      folder / "a.wav", folder / "b.wav"};
    {
        const auto run = RunHost(encode);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(LineCount(run.err), 2u) << run.err;
        EXPECT_EQ(run.err.rfind("enchost: warning: '-V2': the plug-in has no setting 'V2'", 0), 0u)
            << run.err;
        EXPECT_TRUE(Contains(run.err,
                             "\nenchost: warning: '-b 999': 999 kbit/s is not an allowed bit rate"))
            << run.err;
        EXPECT_TRUE(Contains(run.out, "settings '-V2 -b 999' read as '-b 160', from")) << run.out;
        EXPECT_TRUE(Contains(run.out, "2 of 2 files converted, ")) << run.out;
    }
    std::filesystem::remove(folder / "a.mp3");
    std::filesystem::remove(folder / "b.mp3");
    std::vector<std::string> strict = encode;
    strict.push_back("--strict");
    const auto refused = RunHost(strict);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("enchost: error: '-V2': ", 0), 0u) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "\nenchost: error: '-b 999': ")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "\nenchost: --strict refuses settings")) << refused.err;
    EXPECT_EQ(LineCount(refused.err), 3u) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "a.mp3"));

    const auto clean =
        RunHost({"encode", "--strict", "--settings", "-b 192 --abr", folder / "a.wav"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    EXPECT_TRUE(Contains(clean.out, "settings '-b 192 --abr', from")) << clean.out;
}

}  // namespace
