#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_batch_convolvers.h"
#include "audio/resample/resampler_cached_products.h"
#include "audio/resample/resampler_design_cache.h"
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
// batch, and the input itself a little and well into a second one. Eight channels come first:
// on four lanes any smaller transform pays for its spectra, which the mono and stereo streams
// of the same length then find kept and take.
TEST(ResamplerShortBatch, ShortLastBatchConvertsAsWholeBatches) {
    for (const Pair& pair : kPairs) {
        const clWaveFormat format =
            MakeFormat(kWaveTagFloat, 2, static_cast<std::uint32_t>(pair.fin), 64);
        clResampler probe;
        ASSERT_TRUE(probe.Setup(format, pair.fout));
        const std::size_t batch = FirstBatchFrames(pair, 2);
        const std::size_t flush = probe.FlushFrames();
        const std::size_t edge = batch > flush + 200 ? batch - flush : 200;
        for (std::size_t frames :
             {std::size_t{150}, edge - 100, edge + 100, batch + 100, edge + batch / 3}) {
            for (int channels : {8, 1, 2}) {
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

// The rule for a batch of fewer steps, on a filter of its own in the store: 8192 inputs a step,
// so that the most steps (8) take 65536 points, six steps 49152 and two 16384.
class ShortBatchRule : public ::testing::Test {
  protected:
    static constexpr int kMostSteps = 8;
    static constexpr int kThreeQuarters = 6;
    static constexpr int kQuarter = 2;

    void SetUp() override { clResamplerCache::Shared().Clear(); }

    static ResamplerSpectraKey Key(int steps) {
        return ResamplerSpectraKey{.inputRate = 1,
                                   .outputRate = 2,
                                   .taps = ResamplerTaps::kLongFilter,
                                   .tapCount = kTaps,
                                   .factor = 2,
                                   .inputs = static_cast<std::size_t>(steps) * 8192,
                                   .length = 0,
                                   .use = clSplitConvolver::Use::kPhases};
    }
    static std::vector<double> Taps() { return Random(kTaps, 7); }

    // The transform size a batch of `steps` runs on, for an engine of `lanes`.
    static std::size_t PointsTaken(std::size_t lanes, int steps) {
        clBatchConvolvers convolvers;
        convolvers.Prepare(kMostSteps, lanes, Key, Taps);
        return convolvers.For(steps, Key, Taps).Points();
    }

    static constexpr std::size_t kTaps = 4001;
};

TEST_F(ShortBatchRule, ASmallerTransformIsMadeOnlyWhereItPaysAndTakenWhereverItIsKept) {
    const std::size_t most = PointsTaken(1, kMostSteps);
    const std::size_t kept = clResamplerCache::Shared().Entries();
    const std::size_t threeQuarters =
        clSplitConvolver::PointsFor(kTaps, 2, Key(kThreeQuarters).inputs, 0, Key(1).use);
    ASSERT_EQ(threeQuarters * 4, most * 3);

    // On one lane, a transform three quarters the size saves less than its spectra cost.
    EXPECT_EQ(PointsTaken(1, kThreeQuarters), most);
    EXPECT_EQ(clResamplerCache::Shared().Entries(), kept);
    // A quarter of the size saves more.
    EXPECT_LT(PointsTaken(1, kQuarter), most);
    EXPECT_EQ(clResamplerCache::Shared().Entries(), kept + 1);
    // On four lanes the three quarters pay too; once kept, one lane takes them as well, and the
    // store holds no more.
    EXPECT_EQ(PointsTaken(4, kThreeQuarters), threeQuarters);
    EXPECT_EQ(clResamplerCache::Shared().Entries(), kept + 2);
    EXPECT_EQ(PointsTaken(1, kThreeQuarters), threeQuarters);
    EXPECT_EQ(clResamplerCache::Shared().Entries(), kept + 2);
}

}  // namespace
