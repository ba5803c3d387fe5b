// G.711 input through the exports with the real LAME: decoded to 16-bit PCM before anything else,
// so that quiet passages keep the codec's own quality and channel and rate settings apply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/wave_format.h"
#include "support/g711.h"
#include "support/memory_encoding.h"
#include "support/mp3_decoder.h"
#include "support/plugin_library.h"
#include "support/signal.h"

namespace {

struct Law {
    const char* name;
    uint16_t tag;
    int (*value)(int);
};

const Law kLaws[] = {{"alaw", 6, ALawValue}, {"mulaw", 7, MuLawValue}};

void PrintTo(const Law& law, std::ostream* out) {
    *out << law.name;
}

HostFormatRecord G711Format(const Law& law, uint16_t channels, uint32_t rate) {
    const WaveFormatRecord record{law.tag, channels, rate, channels * rate, channels, 8, 0};
    HostFormatRecord host{};
    std::memcpy(host.bytes, &record, sizeof record);
    return host;
}

// One sine per channel (0: silence) at amplitude, in 16-bit steps, coded with G.711.
std::vector<uint8_t> G711Tones(const Law& law, int rate, int frames,
                               const std::vector<double>& tones, double amplitude) {
    std::vector<uint8_t> codes;
    for (int i = 0; i < frames; ++i) {
        for (double tone : tones) {
            const double x = tone > 0 ? amplitude * std::sin(2 * M_PI * tone * i / rate) : 0.0;
            codes.push_back(EncodeG711(law.value, static_cast<int>(std::lround(x * 32767))));
        }
    }
    return codes;
}

// A sine of known frequency fitted by least squares over the middle half of one channel: its
// level, and the power of everything else relative to it (THD+N), both in dB.
struct ToneFit {
    double levelDb = 0;
    double thdnDb = 0;
};

ToneFit FitTone(const std::vector<double>& x, double frequency, long rate) {
    const size_t begin = x.size() / 4, end = x.size() * 3 / 4;
    double ss = 0, cc = 0, sc = 0, sx = 0, cx = 0;
    for (size_t i = begin; i < end; ++i) {
        const double s = std::sin(2 * M_PI * frequency * i / rate);
        const double c = std::cos(2 * M_PI * frequency * i / rate);
        ss += s * s, cc += c * c, sc += s * c, sx += s * x[i], cx += c * x[i];
    }
    const double det = ss * cc - sc * sc;
    const double a = (sx * cc - cx * sc) / det, b = (cx * ss - sx * sc) / det;
    double residual = 0;
    for (size_t i = begin; i < end; ++i) {
        const double fitted = a * std::sin(2 * M_PI * frequency * i / rate) +
                              b * std::cos(2 * M_PI * frequency * i / rate);
        residual += (x[i] - fitted) * (x[i] - fitted);
    }
    const double tonePower = (a * a + b * b) / 2;
    const double noisePower = residual / static_cast<double>(end - begin);
    return {10 * std::log10(tonePower * 2), 10 * std::log10(noisePower / tonePower)};
}

class G711Input : public testing::TestWithParam<Law> {};

TEST_P(G711Input, AQuietToneKeepsTheCodecsOwnQuality) {
    const Law& law = GetParam();
    const int rate = 8000, frames = 3 * rate;
    const double amplitude = std::pow(10.0, -50.0 / 20), tone = 1000;
    const std::vector<uint8_t> codes = G711Tones(law, rate, frames, {tone}, amplitude);
    std::vector<double> reference;
    for (uint8_t code : codes) reference.push_back(law.value(code) / 32768.0);
    const ToneFit own = FitTone(reference, tone, rate);

    const Encoded encoded = EncodeToMemory(G711Format(law, 1, rate), u"-V 0", codes, 1001);
    const DecodedAudio audio = DecodeMp3(encoded.mp3);
    ASSERT_TRUE(audio.ok);
    ASSERT_EQ(audio.channels, 1);
    const ToneFit fit =
        FitTone(std::vector<double>(audio.samples.begin(), audio.samples.end()), tone, audio.rate);
    EXPECT_NEAR(fit.levelDb, own.levelDb, 0.5) << "G.711 alone: " << own.levelDb << " dB";
    EXPECT_LT(fit.thdnDb, own.thdnDb + 3) << "G.711 alone: " << own.thdnDb << " dB";
}

// Stereo G.711 with a different tone per channel: the channel and rate settings convert it, and
// memory output shows the host the 16-bit PCM that LAME is fed.
TEST_P(G711Input, ChannelAndRateSettingsConvertIt) {
    const Law& law = GetParam();
    struct Case {
        const char16_t* settings;
        uint32_t rate;
        uint16_t channels;
        std::vector<std::vector<double>> present, absent;
    } cases[] = {
        {u"-V 2 -channels=\"mono\"", 8000, 1, {{440, 1000}}, {{}}},
        {u"-V 2 -freq=\"16000\"", 16000, 2, {{440}, {1000}}, {{1000}, {440}}},
        {u"-V 2 -channels=\"mono\" -freq=\"22050\"", 22050, 1, {{440, 1000}}, {{}}},
    };
    const int rate = 8000;
    const std::vector<uint8_t> codes = G711Tones(law, rate, 2 * rate, {440, 1000}, 0.4);
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.settings, c.settings + std::char_traits<char16_t>::length(c.settings)));
        const Encoded encoded = EncodeToMemory(G711Format(law, 2, rate), c.settings, codes, 4099);
        const WaveFormatRecord fed{kWaveTagPcm,
                                   c.channels,
                                   c.rate,
                                   2u * c.channels * c.rate,
                                   static_cast<uint16_t>(2 * c.channels),
                                   16,
                                   0};
        EXPECT_EQ(std::memcmp(&encoded.begin, &fed, sizeof fed), 0);
        for (const WaveFormatRecord& shown : encoded.blocks)
            ASSERT_EQ(std::memcmp(&shown, &fed, sizeof fed), 0);
        const DecodedAudio audio = DecodeMp3(encoded.mp3);
        ASSERT_TRUE(audio.ok);
        EXPECT_EQ(audio.rate, c.rate);
        ASSERT_EQ(audio.channels, c.channels);
        for (int channel = 0; channel < audio.channels; ++channel) {
            for (double tone : c.present[channel])
                EXPECT_GT(ToneLevel(audio.samples, audio.channels, channel, audio.rate, tone), 0.05)
                    << "channel " << channel << " tone " << tone;
            for (double tone : c.absent[channel])
                EXPECT_LT(ToneLevel(audio.samples, audio.channels, channel, audio.rate, tone), 0.01)
                    << "channel " << channel << " tone " << tone;
        }
    }
}

// The host reads the fed format from its own record: an extensible G.711 record must come back
// as extensible 16-bit PCM throughout, sub-format and valid bits included.
TEST_P(G711Input, AnExtensibleRecordIsHandedBackAsExtensiblePcm) {
    const Law& law = GetParam();
    WaveFormatExtensibleRecord record{};
    record.Format = {kWaveTagExtensible, 2, 8000, 16000, 2, 8, kWaveExtensibleExtraBytes};
    record.wValidBitsPerSample = 8;
    record.dwChannelMask = 3;
    record.SubFormat = StandardSubFormat(law.tag);
    HostFormatRecord host{};
    std::memcpy(host.bytes, &record, sizeof record);
    host.bytes[60] = 0x5A;  // beyond the record: the host's own, handed back as it was

    PluginLibrary plugin;
    const EncCreateRecord create{0, 0, 0};
    void* encoder = plugin.Create(&create);
    HostFormatRecord format = host;
    EncBeginRecord begin{0, u"[memory]", u"-V 2", &format};
    ASSERT_EQ(plugin.BeginConversion(encoder, &begin), 1);
    WaveFormatExtensibleRecord fed{};
    std::memcpy(&fed, begin.format->bytes, sizeof fed);
    EXPECT_EQ(begin.format->bytes[60], 0x5A);
    int32_t result = 0;
    plugin.EndConversion(encoder, 0, &result);
    plugin.Destroy(encoder);

    WaveFormatExtensibleRecord expected = record;
    expected.Format = {kWaveTagExtensible, 2, 8000, 32000, 4, 16, kWaveExtensibleExtraBytes};
    expected.wValidBitsPerSample = 16;
    expected.SubFormat = StandardSubFormat(kWaveTagPcm);
    EXPECT_EQ(std::memcmp(&fed, &expected, sizeof fed), 0)
        << "tag " << fed.Format.wFormatTag << " bits " << fed.Format.wBitsPerSample << " valid "
        << fed.wValidBitsPerSample << " sub-format " << fed.SubFormat.Data1;
}

INSTANTIATE_TEST_SUITE_P(Laws, G711Input, testing::ValuesIn(kLaws),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
