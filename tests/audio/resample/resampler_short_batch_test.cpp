#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_cached_products.h"
#include "audio/resample/resampler_test_support.h"

namespace {

using namespace resampler_test;

// Input frames of the first batch of a fresh converter of this pair.
template <typename Engine>
std::size_t FirstBatchFrames(const Pair& pair, int channels) {
    const auto design = CachedDesign(pair.fin, pair.fout, channels);
    Engine engine;
    engine.Prepare(*design, channels, pair.fin, pair.fout);
    return engine.BatchFrames(engine.BatchSteps());
}

std::size_t FirstBatchFrames(const Pair& pair, int channels) {
    const auto design = CachedDesign(pair.fin, pair.fout, channels);
    if (clWholeDownEngine::Takes(*design, pair.fin, pair.fout))
        return FirstBatchFrames<clWholeDownEngine>(pair, channels);
    if (!design->up) return FirstBatchFrames<clDownEngine>(pair, channels);
    if (design->oversampling == 1) return FirstBatchFrames<clFoldedEngine>(pair, channels);
    return FirstBatchFrames<clUpEngine>(pair, channels);
}

// Every engine: up (44100 -> 48000, 8000 -> 11025), whole-factor up (8000 -> 16000,
// 22050 -> 88200), down (12000 -> 8000, 96000 -> 44100) and whole-factor down (16000 -> 8000,
// 48000 -> 16000).
const Pair kPairs[] = {{44100, 48000}, {8000, 11025},  {8000, 16000}, {22050, 88200},
                       {12000, 8000},  {96000, 44100}, {16000, 8000}, {48000, 16000}};

// A stream's last batch is cut short where its input ends. The same input followed by silence
// long enough that every output of the input comes from whole batches is the reference: the
// short batch must give those outputs at rounding level, and the stream its exact length. The
// lengths put the final call's input and flush a little below and a little above the first
// batch, and the input itself a little and well into a second one.
TEST(ResamplerShortBatch, ShortLastBatchConvertsAsWholeBatches) {
    for (const Pair& pair : kPairs) {
        for (int channels : {1, 2}) {
            const clWaveFormat format =
                MakeFormat(kWaveTagFloat, static_cast<std::uint16_t>(channels),
                           static_cast<std::uint32_t>(pair.fin), 64);
            clResampler probe;
            ASSERT_TRUE(probe.Setup(format, pair.fout));
            const std::size_t batch = FirstBatchFrames(pair, channels);
            const std::size_t flush = probe.FlushFrames();
            const std::size_t edge = batch > flush + 200 ? batch - flush : 200;
            for (std::size_t frames :
                 {std::size_t{150}, edge - 100, edge + 100, batch + 100, edge + batch / 3}) {
                SCOPED_TRACE(::testing::Message() << pair.fin << " -> " << pair.fout << ", "
                                                  << channels << " ch, " << frames << " frames");
                const std::size_t samples = frames * static_cast<std::size_t>(channels);
                std::vector<double> input = Random(samples, static_cast<unsigned>(frames));
                for (double& x : input) x *= 0.8;
                const std::vector<double> out =
                    ConvertDoubles(pair.fin, pair.fout, channels, input);
                const std::size_t expected = frames * static_cast<std::size_t>(pair.fout) /
                                             static_cast<std::size_t>(pair.fin);
                ASSERT_EQ(out.size(), expected * static_cast<std::size_t>(channels));

                input.resize(samples + 3 * batch * static_cast<std::size_t>(channels), 0.0);
                const std::vector<double> whole =
                    ConvertDoubles(pair.fin, pair.fout, channels, input);
                ASSERT_GE(whole.size(), out.size());
                double worst = 0.0, peak = 0.0;
                for (std::size_t i = 0; i < out.size(); ++i) {
                    worst = std::max(worst, std::abs(out[i] - whole[i]));
                    peak = std::max(peak, std::abs(whole[i]));
                }
                EXPECT_GT(peak, 0.1);
                EXPECT_LT(worst, 1e-12);
            }
        }
    }
}

}  // namespace
