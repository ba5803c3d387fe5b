#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_test_support.h"

// The batch size comes from a cost model and memory bounds that change as the transforms get
// faster: whatever it picks, every engine's batches must hold whole steps and stay within the
// buffers the engine made for them, mono and stereo.

namespace {

using namespace resampler_test;

const int kRates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                      44100, 48000, 88200, 96000, 176400, 192000};

struct BatchShape {
    int steps = 0;
    std::size_t batchFrames = 0;  // input frames of the first whole batch
    std::size_t stepFrames = 0;   // input frames of the first step alone
};

template <typename Engine>
BatchShape ShapeOf(const ResamplerDesign& design, int channels, int fin, int fout) {
    Engine engine;
    engine.Prepare(design, channels, fin, fout);
    return BatchShape{engine.BatchSteps(), engine.BatchFrames(engine.BatchSteps()),
                      engine.BatchFrames(1)};
}

// The engine the converter runs for the design.
BatchShape ConvertersShape(const ResamplerDesign& design, int channels, int fin, int fout) {
    if (clWholeDownEngine::Takes(design, fin, fout))
        return ShapeOf<clWholeDownEngine>(design, channels, fin, fout);
    if (!design.up) return ShapeOf<clDownEngine>(design, channels, fin, fout);
    if (design.oversampling == 1) return ShapeOf<clFoldedEngine>(design, channels, fin, fout);
    return ShapeOf<clUpEngine>(design, channels, fin, fout);
}

// A whole batch, then a partial one ended by the flush: the first fills every buffer a batch
// has, the second runs on what the first left.
TEST(ResamplerBatches, EveryPairsBatchesHoldWholeStepsAndKeepTheStreamsLength) {
    for (const int channels : {1, 2}) {
        for (const int fin : kRates) {
            for (const int fout : kRates) {
                if (fin == fout) continue;
                SCOPED_TRACE(::testing::Message()
                             << fin << " -> " << fout << ", " << channels << " channel(s)");
                const clWaveFormat format =
                    MakeFormat(kWaveTagPcm, static_cast<std::uint16_t>(channels),
                               static_cast<std::uint32_t>(fin), 16);
                clResampler resampler;
                ASSERT_TRUE(resampler.Setup(format, fout));
                const BatchShape shape = ConvertersShape(resampler.Design(), channels, fin, fout);
                EXPECT_GE(shape.steps, 1);
                EXPECT_LE(shape.steps, 8);
                EXPECT_GT(shape.stepFrames, 0u);
                EXPECT_GE(shape.batchFrames, shape.stepFrames);
                const std::size_t frames = shape.batchFrames + shape.stepFrames / 2 + 1;
                std::vector<std::uint8_t> input(frames * 2 * static_cast<std::size_t>(channels));
                for (std::size_t i = 0; i < input.size(); ++i)
                    input[i] = static_cast<std::uint8_t>(i * 37 + 11);
                const std::vector<std::uint8_t> out =
                    Convert(resampler, format, input, Blocks::Fixed4096);
                EXPECT_EQ(out.size() / (2 * static_cast<std::size_t>(channels)),
                          frames * static_cast<std::size_t>(fout) / static_cast<std::size_t>(fin));
            }
        }
    }
}

}  // namespace
