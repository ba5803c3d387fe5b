// The info frame enchost puts in front of a stream that came back through a pipe: compared field
// by field with the frame LAME itself writes in file output for the same input, and checked with
// the players that read it (libmpg123, mpg123, ffprobe and ffmpeg).
#include "host/info_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "host_fixtures.h"

namespace {

using host_test::ReadBytes;
using host_test::RunHost;
using host_test::TempFolder;
using host_test::WriteBytes;

// The fields of an info frame, read at the offsets of the Xing header and the LAME tag.
struct InfoTag {
    std::string header;  // the frame's four header bytes
    std::string kind;    // "Xing" or "Info"
    uint32_t flags = 0, frames = 0, bytes = 0, quality = 0;
    std::string toc, version;
    int method = 0, lowpass = 0, flagsAndAth = 0, bitrate = 0;
    int delay = 0, padding = 0;
    int noiseShaping = 0, stereoMode = 0, sourceRate = 0;
    int preset = 0;
    uint32_t musicLength = 0;
    uint16_t musicCrc = 0, tagCrc = 0;
    uint16_t tagCrcComputed = 0;
    size_t frameBytes = 0;
};

uint32_t Big(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The info frame at the start of the audio (after an ID3v2 tag); nothing when the audio opens
// with a frame of music.
std::optional<InfoTag> ReadInfoTag(const std::string& file) {
    size_t start = 0;
    if (file.compare(0, 3, "ID3") == 0) {
        start = 10;
        for (int i = 6; i < 10; ++i)
            start += static_cast<size_t>(file[static_cast<size_t>(i)] & 0x7F) << (7 * (9 - i));
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data() + start);
    const std::optional<host::MpegHeader> header = host::ReadMpegHeader(bytes);
    if (!header) return std::nullopt;
    const size_t x = start + header->SideInfoEnd();
    InfoTag tag;
    tag.kind = file.substr(x, 4);
    if (tag.kind != "Xing" && tag.kind != "Info") return std::nullopt;
    tag.header = file.substr(start, 4);
    tag.frameBytes = header->FrameBytes();
    tag.flags = Big(file, x + 4, 4);
    tag.frames = Big(file, x + 8, 4);
    tag.bytes = Big(file, x + 12, 4);
    tag.toc = file.substr(x + 16, 100);
    tag.quality = Big(file, x + 116, 4);
    tag.version = file.substr(x + 120, 9);
    tag.method = static_cast<int>(Big(file, x + 129, 1) & 15);
    tag.lowpass = static_cast<int>(Big(file, x + 130, 1));
    tag.flagsAndAth = static_cast<int>(Big(file, x + 139, 1));
    tag.bitrate = static_cast<int>(Big(file, x + 140, 1));
    const uint32_t delays = Big(file, x + 141, 3);
    tag.delay = static_cast<int>(delays >> 12);
    tag.padding = static_cast<int>(delays & 0xFFF);
    const uint32_t misc = Big(file, x + 144, 1);
    tag.noiseShaping = static_cast<int>(misc & 3);
    tag.stereoMode = static_cast<int>((misc >> 2) & 7);
    tag.sourceRate = static_cast<int>(misc >> 6);
    tag.preset = static_cast<int>(Big(file, x + 146, 2) & 0x7FF);
    tag.musicLength = Big(file, x + 148, 4);
    tag.musicCrc = static_cast<uint16_t>(Big(file, x + 152, 2));
    tag.tagCrc = static_cast<uint16_t>(Big(file, x + 154, 2));
    tag.tagCrcComputed = host::Crc16(bytes, x - start + 154);
    return tag;
}

struct StreamCase {
    const char* name;
    const char* settings;
    int rate;
    int channels;
};

// An input of an odd length, so that the padding is not a round number.
std::string WriteInput(const TempFolder& folder, const StreamCase& c, double seconds = 2.0) {
    const std::string input = folder / "in.wav";
    const auto frames = static_cast<int64_t>(seconds * c.rate) + 77;
    EXPECT_TRUE(host_test::WriteSignal(input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate,
                                       frames, host_test::TonePerChannel(c.rate, 0.4)));
    return input;
}

std::string Encode(const std::string& input, const std::string& output, const char* settings,
                   bool memory) {
    std::vector<std::string> arguments = {"encode", "--settings", settings, input, "-o", output};
    if (memory) arguments.push_back("--memory");
    const auto run = RunHost(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(output);
}

std::string CaseName(const testing::TestParamInfo<StreamCase>& info) {
    return info.param.name;
}

class LameFrame : public testing::TestWithParam<StreamCase> {};

TEST_P(LameFrame, MemoryOutputCarriesLamesOwnFrameWhereTheStreamShowsIt) {
    const StreamCase& c = GetParam();
    TempFolder folder;
    const std::string input = WriteInput(folder, c);
    const std::string lame = Encode(input, folder / "file.mp3", c.settings, false);
    const std::string ours = Encode(input, folder / "memory.mp3", c.settings, true);
    const std::optional<InfoTag> expected = ReadInfoTag(lame);
    const std::optional<InfoTag> got = ReadInfoTag(ours);
    ASSERT_TRUE(expected) << "LAME wrote no info frame";
    ASSERT_TRUE(got) << "memory output has no info frame";

    ASSERT_EQ(ours.size(), lame.size());
    EXPECT_TRUE(ours.compare(got->frameBytes, std::string::npos, lame, expected->frameBytes,
                             std::string::npos) == 0)
        << "the music after the frame differs";
    EXPECT_EQ(got->header, expected->header);
    EXPECT_EQ(got->kind, expected->kind);
    EXPECT_EQ(got->flags, expected->flags);
    EXPECT_EQ(got->frames, expected->frames);
    EXPECT_EQ(got->bytes, expected->bytes);
    EXPECT_EQ(got->toc, expected->toc);
    EXPECT_EQ(got->version, expected->version);
    EXPECT_EQ(got->delay, expected->delay);
    EXPECT_EQ(got->padding, expected->padding);
    EXPECT_EQ(got->stereoMode, expected->stereoMode);
    EXPECT_EQ(got->sourceRate, expected->sourceRate);
    EXPECT_EQ(got->musicLength, expected->musicLength);
    EXPECT_EQ(got->musicCrc, expected->musicCrc);
    EXPECT_EQ(got->tagCrc, got->tagCrcComputed);
    // A constant bitrate is visible in the stream; the VBR method, lowpass, quality, psychoacoustic
    // flags and preset of a VBR encoding are not, and are written as unknown.
    if (expected->kind == "Info") {
        EXPECT_EQ(got->method, expected->method);
        EXPECT_EQ(got->bitrate, expected->bitrate);
        EXPECT_EQ(got->preset, expected->preset);
    } else {
        EXPECT_EQ(got->method, 0);
        EXPECT_EQ(got->preset, 0);
    }
    EXPECT_EQ(got->lowpass, 0);
    EXPECT_EQ(got->quality, 0u);
}

const StreamCase kLameCases[] = {
    {"vbr_44k_stereo", "-V 2", 44100, 2},
    {"cbr_128", "-b 128", 44100, 2},
    {"cbr_320_from_22k", "-b 320", 22050, 2},  // LAME resamples to 44.1 kHz
    {"vbr_48k", "", 48000, 2},
    {"abr", "--abr 160", 44100, 2},
    {"vbr_resampled_to_32k", "-V 2 -freq=\"32000\"", 44100, 2},
    {"mpeg2_22k_stereo", "-V 2", 22050, 2},
    {"mpeg2_mono_11k", "-b 32", 11025, 1},
    {"mpeg25_8k_mono", "-V 5", 8000, 1},
};

INSTANTIATE_TEST_SUITE_P(Streams, LameFrame, testing::ValuesIn(kLameCases), CaseName);

// The players of the Linux machine, run through its shell.
#ifndef _WIN32
// The output of a command run by the shell; the paths in it are the test's own temporary names.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk{};
        for (size_t got; (got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
            out.append(chunk.data(), got);
        pclose(pipe);
    }
    return out;
}

bool HaveProgram(const char* name) {
    return !Capture(std::string("command -v ") + name).empty();
}

int64_t DecodedFrames(const std::string& command, int channels) {
    return static_cast<int64_t>(Capture(command).size()) / (2 * channels);
}

class Players : public testing::TestWithParam<StreamCase> {};

TEST_P(Players, MemoryOutputHasTheInputsExactLength) {
    if (!HaveProgram("mpg123") || !HaveProgram("ffprobe"))
        GTEST_SKIP() << "mpg123 and ffmpeg are not installed";
    const StreamCase& c = GetParam();
    TempFolder folder;
    const std::string input = WriteInput(folder, c, 7.5);
    const host_test::Decoded source = host_test::DecodeFile(input);
    const std::string output = folder / "memory.mp3";
    Encode(input, output, c.settings, true);

    const host_test::Decoded gapless = host_test::DecodeMp3File(output);
    EXPECT_EQ(gapless.Frames(), source.Frames()) << "libmpg123";
    EXPECT_EQ(DecodedFrames("mpg123 -q -s " + output, gapless.channels), source.Frames())
        << "mpg123";
    EXPECT_EQ(DecodedFrames("ffmpeg -v error -i " + output + " -f s16le -", gapless.channels),
              source.Frames())
        << "ffmpeg";
    // ffprobe counts whole frames from the header and starts the stream after the encoder delay.
    const std::optional<InfoTag> tag = ReadInfoTag(ReadBytes(output));
    ASSERT_TRUE(tag);
    const int samplesPerFrame = c.rate >= 32000 ? 1152 : 576;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6f,%.6f\n", (576.0 + 529.0) / c.rate,
                  static_cast<double>(tag->frames) * samplesPerFrame / c.rate);
    EXPECT_EQ(
        Capture("ffprobe -v error -show_entries stream=start_time,duration -of csv=p=0 " + output),
        expected);
}

const StreamCase kPlayerCases[] = {
    {"vbr", "-V 2", 44100, 2},
    {"cbr", "-b 192", 48000, 2},
    {"mono_22k", "-V 4", 22050, 1},
    // LAME's 16 kbps frame at 8 kHz cannot hold the tag: LAME writes none, the host a larger frame.
    {"cbr_too_small_for_the_tag", "-b 16", 8000, 1},
};

INSTANTIATE_TEST_SUITE_P(Streams, Players, testing::ValuesIn(kPlayerCases), CaseName);
#endif

class ExistingFile : public testing::Test {
  protected:
    void SetUp() override {
        input = WriteInput(folder, {"", "-V 2", 44100, 2});
        lameFile = Encode(input, folder / "file.mp3", "-V 2", false);
        memoryFile = Encode(input, folder / "memory.mp3", "-V 2", true);
        facts = {host_test::DecodeFile(input).Frames(), 44100, 44100};
    }
    // The file after the host has given it its info frame, or "" when that failed.
    std::string WithInfoFrame(const std::string& bytes) {
        const std::string path = folder / "work.mp3";
        WriteBytes(path, bytes);
        std::string error;
        if (!host::AddInfoFrame(path, facts, &error)) {
            ADD_FAILURE() << error;
            return {};
        }
        return ReadBytes(path);
    }

    TempFolder folder;
    std::string input, lameFile, memoryFile;
    host::EncodedInput facts;
};

TEST_F(ExistingFile, AnInfoFrameAlreadyThereIsReplacedNotDoubled) {
    EXPECT_EQ(WithInfoFrame(lameFile), memoryFile);
    EXPECT_EQ(WithInfoFrame(memoryFile), memoryFile);
}

TEST_F(ExistingFile, TheFrameGoesBetweenTheId3TagsAndCountsOnlyTheAudio) {
    const size_t infoBytes = ReadInfoTag(memoryFile)->frameBytes;
    const std::string bareStream = memoryFile.substr(infoBytes);
    // An ID3v2.4 tag of 300 bytes (syncsafe size 290 after its header), and an ID3v1 tag.
    std::string id3v2 = std::string("ID3\x04\x00\x00\x00\x00\x02\x22", 10) + std::string(290, '\0');
    const std::string id3v1 = "TAG" + std::string(125, 'x');
    const std::string tagged = WithInfoFrame(id3v2 + bareStream + id3v1);
    EXPECT_EQ(tagged, id3v2 + memoryFile + id3v1);
}

TEST_F(ExistingFile, WhatIsNoLayerThreeStreamIsLeftAsItIs) {
    const std::string junk = "not an mp3 at all, only text that happens to be in a file";
    const std::string cut =
        memoryFile.substr(ReadInfoTag(memoryFile)->frameBytes, 5000);  // ends inside a frame
    for (const std::string& bytes : {junk, cut, std::string()})
        EXPECT_EQ(WithInfoFrame(bytes), bytes);

    std::string error;
    EXPECT_FALSE(host::AddInfoFrame(folder / "missing.mp3", facts, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
