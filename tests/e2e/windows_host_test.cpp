// enchost.exe, the Windows DLL and the Windows lame.exe of the cross build, run together under
// Wine; what they wrote is decoded here with libmpg123. The Windows build is made by
// scripts/build-windows.sh into build-windows/ (or $MP3_WINDOWS_BUILD); without it, the test is
// skipped with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/g711.h"
#include "support/mp3_decoder.h"
#include "support/signal.h"

namespace {

namespace fs = std::filesystem;

std::string LittleEndian(uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

std::string Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    const std::string fmt = LittleEndian(tag, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                            LittleEndian(uint64_t{rate} * blockAlign, 4) + LittleEndian(blockAlign, 2) +
                            LittleEndian(bits, 2) + LittleEndian(0, 2);
    const std::string body = "WAVEfmt " + LittleEndian(fmt.size(), 4) + fmt + "data" +
                             LittleEndian(data.size(), 4) + data;
    return "RIFF" + LittleEndian(body.size(), 4) + body;
}

fs::path WindowsBuild() {
    if (const char* given = std::getenv("MP3_WINDOWS_BUILD")) return given;
    return fs::path(MP3_TEST_DATA).parent_path().parent_path() / "build-windows";
}

// What keeps the run from happening, or empty when everything is there.
std::string Missing(const fs::path& build) {
    for (const fs::path& needed : {build / "enchost.exe", build / "mp3lame_plugin.dll",
                                   build / "mp3 (Lame)" / "lame.exe", build / "wine" / ".mp3-ready"}) {
        if (!fs::exists(needed)) return needed.string() + " is missing (scripts/build-windows.sh makes it)";
    }
    if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed";
    return {};
}

// The Unix path as Wine's Z: drive names it.
std::string WindowsPath(const fs::path& path) {
    std::string text = "Z:" + path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Mode {
    const char* name;
    bool memory;
    uint16_t tag;  // of the input: PCM as samples, A-law through the system's codec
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

    const fs::path folder = fs::temp_directory_path() / ("enchost-wine-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::vector<double> tones = mode.channels == 2 ? std::vector<double>{440, 1000} : std::vector<double>{440};
    std::string data;
    if (mode.tag == 1) {
        const std::vector<uint8_t> samples = MakeTones(Layout::Int16, static_cast<int>(mode.rate), mode.frames, tones);
        data.assign(samples.begin(), samples.end());
    } else {
        const std::vector<uint8_t> samples = MakeTones(Layout::Int16, static_cast<int>(mode.rate), mode.frames, tones);
        for (size_t i = 0; i + 1 < samples.size(); i += 2)
            data += static_cast<char>(EncodeG711(ALawValue, static_cast<int16_t>(samples[i] | samples[i + 1] << 8)));
    }
    // Names outside ASCII and with a space reach enchost.exe only through its UTF-16 command line.
    const fs::path input = folder / "t\xC3\xB6ne in.wav";
    const fs::path output = folder / "r\xC3\xA9sultat.mp3";
    std::ofstream(input, std::ios::binary) << Wav(mode.tag, mode.channels, mode.rate, mode.tag == 1 ? 16 : 8, data);

    const fs::path errors = folder.parent_path() / (folder.filename().string() + ".err");
    const std::string command =
        "env WINEPREFIX=" + ShellQuoted((build / "wine").string()) +
        " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' LANG=C.UTF-8 LC_ALL=C.UTF-8 wine " +
        ShellQuoted((build / "enchost.exe").string()) + " encode " + (mode.memory ? "--memory " : "") +
        "-o " + ShellQuoted(WindowsPath(output)) + " " + ShellQuoted(WindowsPath(input)) + " >/dev/null 2>" +
        ShellQuoted(errors.string());
    const int status = std::system(command.c_str());
    std::ifstream errorText(errors);
    const std::string stderrText((std::istreambuf_iterator<char>(errorText)), {});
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
    size_t entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowsHost,
                         testing::Values(Mode{"File", false, 1, 2, 44100, 66150},
                                         Mode{"Memory", true, 6, 1, 8000, 12345}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
