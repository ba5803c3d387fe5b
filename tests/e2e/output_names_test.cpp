// Output names reach the file system, and LAME, with every UTF-16 unit the host gave.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"

namespace {

// One second of 16-bit stereo silence through the exports into path; true when all went well.
bool EncodeSilence(PluginLibrary& plugin, const std::u16string& path) {
    const EncCreateRecord create{0, 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format{};
    const WaveFormatRecord record{kWaveTagPcm, 2, 44100, 4 * 44100, 4, 16, 0};
    std::memcpy(format.bytes, &record, sizeof record);
    EncBeginRecord begin{0, path.c_str(), u"", &format};
    const bool begun = plugin.BeginConversion(encoder, &begin) == 1;
    std::vector<uint8_t> pcm(4 * 44100, 0);
    EncBlockRecord block{};
    block.data = pcm.data();
    block.byteCount = static_cast<uint32_t>(pcm.size());
    block.lastBlock = 1;
    const bool encoded = begun && plugin.EncodeBlock(encoder, &block) == 1;
    int32_t result = 0;
    plugin.EndConversion(encoder, 0, &result);
    plugin.Destroy(encoder);
    return encoded && result == 1;
}

// The file name the system made of prefix, the unit and "-.mp3": Windows keeps the UTF-16 unit
// as it is, Linux spells it in bytes.
std::filesystem::path OnDisk(const std::string& prefix, char16_t unit, const char* bytes) {
#ifdef _WIN32
    (void)bytes;
    return std::wstring(prefix.begin(), prefix.end()) + static_cast<wchar_t>(unit) + L"-.mp3";
#else
    (void)unit;
    return prefix + bytes + "-.mp3";
#endif
}

// Unpaired surrogates once all became U+FFFD, so these names overwrote one another's file.
TEST(OutputNames, LoneSurrogatesNameFilesOfTheirOwn) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "output_names_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string prefix = folder.string() + "/song";
    const std::u16string base(prefix.begin(), prefix.end());
    struct Case {
        char16_t unit;
        const char* bytes;  // how the name is spelt on disk
    } cases[] = {{0xD800, "\xED\xA0\x80"}, {0xDBFF, "\xED\xAF\xBF"}, {0xDFFF, "\xED\xBF\xBF"}};
    PluginLibrary plugin;
    for (const Case& c : cases) {
        EXPECT_TRUE(EncodeSilence(plugin, base + c.unit + u"-.mp3")) << c.bytes;
    }
    for (const Case& c : cases) {
        const std::vector<uint8_t> mp3 = ReadWholeFile(OnDisk(prefix, c.unit, c.bytes));
        ASSERT_GT(mp3.size(), 1000u) << c.bytes;
        EXPECT_TRUE((mp3[0] == 0xFF && (mp3[1] & 0xE0) == 0xE0) || mp3[0] == 'I') << c.bytes;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
    std::filesystem::remove_all(folder);
}

}  // namespace
