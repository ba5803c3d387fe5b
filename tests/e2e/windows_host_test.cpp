// enchost.exe, the Windows DLL and the Windows lame.exe of the cross build, run together under
// Wine; what they wrote is decoded here with libmpg123. The Windows build is made by
// scripts/build-windows.sh into build-windows/ (or $MP3_WINDOWS_BUILD); without it, the test is
// skipped with the reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "support/g711.h"
#include "support/ima_adpcm.h"
#include "support/mp3_decoder.h"
#include "support/signal.h"
#include "support/windows_build.h"

namespace {

namespace fs = std::filesystem;

std::string LittleEndian(uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

constexpr uint16_t kPcm = 1;
constexpr uint16_t kALaw = 6;
constexpr uint16_t kImaAdpcm = 0x11;

// IMA ADPCM as the format's reference encoder writes it, mono: blocks of a 4-byte header (first
// sample, step index) and 4-bit codes, low nibble first.
constexpr uint16_t kImaBlockBytes = 256;
constexpr int kImaBlockFrames = (kImaBlockBytes - 4) * 2 + 1;

std::string ImaAdpcm(const std::vector<int16_t>& samples) {
    std::string blocks;
    int index = 0;
    for (size_t start = 0; start < samples.size(); start += kImaBlockFrames) {
        int predictor = samples[start];
        std::string block = LittleEndian(static_cast<uint16_t>(predictor), 2) +
                            static_cast<char>(index) + '\0';
        uint8_t pending = 0;
        for (int i = 1; i < kImaBlockFrames; ++i) {
            const size_t at = start + static_cast<size_t>(i);
            int difference = (at < samples.size() ? samples[at] : 0) - predictor;
            int code = difference < 0 ? 8 : 0;
            difference = std::abs(difference);
            int step = ima_adpcm::kStepSizes[index];
            int change = step >> 3;
            for (int bit = 4; bit > 0; bit >>= 1, step >>= 1) {
                if (difference >= step) {
                    code |= bit;
                    difference -= step;
                    change += step;
                }
            }
            predictor = std::clamp(predictor + (code & 8 ? -change : change), -32768, 32767);
            index = std::clamp(index + ima_adpcm::kIndexChange[code], 0, 88);
            if (i % 2 == 1) {
                pending = static_cast<uint8_t>(code);
            } else {
                block += static_cast<char>(pending | code << 4);
            }
        }
        blocks += block;
    }
    return blocks;
}

std::string Wav(uint16_t tag, uint16_t channels, uint32_t rate, int frames, const std::string& data) {
    const uint16_t bits = tag == kPcm ? 16 : tag == kALaw ? 8 : 4;
    const uint16_t blockAlign = tag == kImaAdpcm ? kImaBlockBytes : static_cast<uint16_t>(channels * bits / 8);
    const uint32_t bytesPerSecond =
        tag == kImaAdpcm ? static_cast<uint32_t>(uint64_t{rate} * blockAlign / kImaBlockFrames) : rate * blockAlign;
    const std::string extra = tag == kImaAdpcm ? LittleEndian(2, 2) + LittleEndian(kImaBlockFrames, 2) : LittleEndian(0, 2);
    const std::string fmt = LittleEndian(tag, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                            LittleEndian(bytesPerSecond, 4) + LittleEndian(blockAlign, 2) +
                            LittleEndian(bits, 2) + extra;
    const std::string fact = tag == kImaAdpcm ? "fact" + LittleEndian(4, 4) + LittleEndian(frames, 4) : "";
    const std::string body = "WAVEfmt " + LittleEndian(fmt.size(), 4) + fmt + fact + "data" +
                             LittleEndian(data.size(), 4) + data;
    return "RIFF" + LittleEndian(body.size(), 4) + body;
}

// The tones in the input's stored form.
std::string Encoded(uint16_t tag, uint32_t rate, int frames, const std::vector<double>& tones) {
    const std::vector<uint8_t> pcm = MakeTones(Layout::Int16, static_cast<int>(rate), frames, tones);
    if (tag == kPcm) return std::string(pcm.begin(), pcm.end());
    std::vector<int16_t> samples;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) samples.push_back(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8));
    if (tag == kImaAdpcm) return ImaAdpcm(samples);
    std::string codes;
    for (const int16_t sample : samples) codes += static_cast<char>(EncodeG711(ALawValue, sample));
    return codes;
}

using windows_build::Missing;
using windows_build::ShellQuoted;
using windows_build::WindowsPath;

fs::path WindowsBuild() {
    return windows_build::Folder();
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t EntriesIn(const fs::path& folder) {
    size_t entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++entries;
    return entries;
}

// A folder of its own under the temporary folder, removed with everything in it.
class Folder {
  public:
    Folder() : path_(fs::temp_directory_path() / ("enchost-wine-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path path_;
};

// The words of "env ... wine enchost.exe encode ARGUMENTS", with the build's own prefix.
std::vector<std::string> EnchostCommand(const fs::path& build, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"encode"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return windows_build::EnchostCommand(build, words);
}

struct Mode {
    const char* name;
    bool memory;
    uint16_t tag;  // of the input: PCM as samples, A-law and ADPCM through the system's codecs
    uint16_t channels;
    uint32_t rate;
    int frames;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name;
}

class WindowsHost : public testing::TestWithParam<Mode> {};

TEST_P(WindowsHost, EncodesUnderWineToTheInputsRateChannelsAndLength) {
    const Mode& mode = GetParam();
    const fs::path build = WindowsBuild();
    if (const std::string missing = Missing(build); !missing.empty()) GTEST_SKIP() << missing;

    const Folder scratch;
    const fs::path& folder = scratch.Path();
    const std::vector<double> tones = mode.channels == 2 ? std::vector<double>{440, 1000} : std::vector<double>{440};
    // Names outside ASCII and with a space reach enchost.exe only through its UTF-16 command line.
    const fs::path input = folder / "t\xC3\xB6ne in.wav";
    const fs::path output = folder / "r\xC3\xA9sultat.mp3";
    std::ofstream(input, std::ios::binary)
        << Wav(mode.tag, mode.channels, mode.rate, mode.frames, Encoded(mode.tag, mode.rate, mode.frames, tones));

    const fs::path errors = folder.parent_path() / (folder.filename().string() + ".err");
    std::vector<std::string> arguments = {"-o", WindowsPath(output), WindowsPath(input)};
    if (mode.memory) arguments.insert(arguments.begin(), "--memory");
    std::string command;
    for (const std::string& word : EnchostCommand(build, arguments)) command += ShellQuoted(word) + " ";
    const int status = std::system((command + ">/dev/null 2>" + ShellQuoted(errors.string())).c_str());
    const std::string stderrText = ReadText(errors);
    fs::remove(errors);
    EXPECT_EQ(status, 0) << stderrText;

    const DecodedAudio decoded = DecodeMp3(ReadWholeFile(output.string()));
    ASSERT_TRUE(decoded.ok) << stderrText;
    EXPECT_EQ(decoded.rate, static_cast<long>(mode.rate));
    EXPECT_EQ(decoded.channels, mode.channels);
    // LAME's own info frame (file output) or enchost's (memory output) gives the exact length.
    EXPECT_EQ(decoded.Frames(), static_cast<size_t>(mode.frames));
    for (size_t c = 0; c < tones.size(); ++c)
        EXPECT_GT(ToneLevel(decoded.samples, decoded.channels, static_cast<int>(c), decoded.rate, tones[c]), 0.2);
    // The staged file became the output: nothing else is left beside it.
    EXPECT_EQ(EntriesIn(folder), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowsHost,
                         testing::Values(Mode{"File", false, kPcm, 2, 44100, 66150},
                                         Mode{"Memory", true, kALaw, 1, 8000, 12345},
                                         // Whole blocks: the codec decodes a last block's padding too.
                                         Mode{"FileFromImaAdpcm", false, kImaAdpcm, 1, 22050, 40 * kImaBlockFrames}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

// Wine turns SIGINT into the console's Ctrl-C event, which is how Windows asks enchost.exe to stop.
TEST(WindowsHostStop, CtrlCEndsTheRunWith130AndLeavesNoPartialOutput) {
    const fs::path build = WindowsBuild();
    if (const std::string missing = Missing(build); !missing.empty()) GTEST_SKIP() << missing;
    const Folder scratch;
    const fs::path input = scratch.Path() / "long.wav";
    const int frames = 44100 * 90;  // long enough to be still running when the stop comes
    std::ofstream(input, std::ios::binary) << Wav(kPcm, 2, 44100, frames, Encoded(kPcm, 44100, frames, {440, 1000}));
    const fs::path errors = scratch.Path().parent_path() / (scratch.Path().filename().string() + ".err");

    const std::vector<std::string> words =
        EnchostCommand(build, {"-o", WindowsPath(scratch.Path() / "long.mp3"), WindowsPath(input)});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        freopen(errors.c_str(), "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The staged file appears once the conversion runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (EntriesIn(scratch.Path()) < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGINT);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "enchost.exe did not end after Ctrl-C";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string stderrText = ReadText(errors);
    fs::remove(errors);
    ASSERT_TRUE(WIFEXITED(status)) << stderrText;
    EXPECT_EQ(WEXITSTATUS(status), 130) << stderrText;
    EXPECT_NE(stderrText.find("enchost: interrupted by SIGINT; no file is complete"), std::string::npos)
        << stderrText;
    EXPECT_EQ(EntriesIn(scratch.Path()), 1u) << "what was written so far must be removed";
}

}  // namespace
