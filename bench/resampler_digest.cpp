// Prints one line per conversion of the rate converter: every ordered pair of the 13 rates, one
// to three channels, 64-bit float and 16-bit PCM, four lengths and the three blockings of the
// tests, each with its output's byte count and an FNV-1a digest of its bytes. A redesign that
// must keep the streams byte for byte runs it before and after and compares the two outputs
// (on the same machine: the kernels the CPU picks change the last bits).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_test_support.h"

namespace {

using namespace resampler_test;

std::uint64_t Digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::vector<std::uint8_t> Samples(std::size_t count, std::uint16_t bits, unsigned seed) {
    const std::vector<double> values = Random(count, seed);
    if (bits == 64) return AsBytes(values);
    std::vector<std::uint8_t> bytes(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t sample = static_cast<std::int16_t>(values[i] * 32000);
        std::memcpy(&bytes[2 * i], &sample, 2);
    }
    return bytes;
}

}  // namespace

int main() {
    const int rates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                         44100, 48000, 88200, 96000, 176400, 192000};
    const std::size_t lengths[] = {1, 777, 9001, 40000};
    const struct { std::uint16_t tag, bits; } layouts[] = {{kWaveTagFloat, 64}, {kWaveTagPcm, 16}};
    for (const int fin : rates) {
        for (const int fout : rates) {
            if (fin == fout) continue;
            for (std::uint16_t channels = 1; channels <= 3; ++channels) {
                for (const auto& layout : layouts) {
                    const clWaveFormat format = MakeFormat(
                        layout.tag, channels, static_cast<std::uint32_t>(fin), layout.bits);
                    clResampler prepared;
                    if (!prepared.Setup(format, fout)) {
                        std::printf("%d %d setup failed\n", fin, fout);
                        continue;
                    }
                    for (const std::size_t frames : lengths) {
                        const std::vector<std::uint8_t> input = Samples(
                            frames * channels, layout.bits, static_cast<unsigned>(fin + frames));
                        for (const Blocks blocks :
                             {Blocks::Whole, Blocks::Fixed4096, Blocks::Random}) {
                            clResampler resampler = prepared;
                            const std::vector<std::uint8_t> out =
                                Convert(resampler, format, input, blocks, 7);
                            std::printf("%d %d ch%d b%d n%zu k%d %zu %016llx\n", fin, fout,
                                        channels, layout.bits, frames, static_cast<int>(blocks),
                                        out.size(), static_cast<unsigned long long>(Digest(out)));
                        }
                    }
                }
            }
        }
    }
    return 0;
}
