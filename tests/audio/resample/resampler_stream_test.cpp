/*
 * Drives clResampler as a streaming converter and checks what comes out: length, independence from
 * block cuts, alignment, clipping, flushing and reuse after a new setup. Most tests follow one
 * path: build a format, call Setup with the output rate, feed blocks to Process with a flag on the
 * last one, and read Output after each call. Convert and ConvertDoubles from the support header
 * wrap that loop where the block cuts themselves are not the subject. The last two tests go
 * further and recompute chosen outputs by direct summation over the taps in the converter's own
 * Design. Signals come from seeded generators, so a failure repeats from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "audio/resample/resampler.h"
#include "audio/resample/resampler_test_support.h"

namespace {

using namespace resampler_test;

// Thirteen rates give 156 ordered pairs of different rates, and each pair is converted in three
// blockings.
const int kRates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                      44100, 48000, 88200, 96000, 176400, 192000};

// `samples` counts values over all channels, so callers multiply frames by channels. The range of
// half of full scale leaves headroom for the overshoot of the filters, and one seed gives the same
// signal on each call.
std::vector<double> Noise(std::size_t samples, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-0.5, 0.5);
    std::vector<double> signal(samples);
    for (double& x : signal) x = value(generator);
    return signal;
}

// Every pair of the chain's rates, in every blocking: exactly floor(frames x Fout / Fin) frames,
// and the same bytes whatever the blocking.
TEST(ResamplerStream, ExactLengthAndIdenticalOutputInEveryBlocking) {
    // An odd count makes the rounding visible: 48000 to 8000 gives 9001 / 6 = 1500.17, so 1500
    // frames, and 44100 to 48000 gives 9797.007, so 9797.
    const std::size_t frames = 9001;
    const std::vector<std::uint8_t> input = AsBytes(Noise(2 * frames, 5));
    for (int fin : kRates) {
        for (int fout : kRates) {
            if (fin == fout) continue;
            SCOPED_TRACE(::testing::Message() << fin << " -> " << fout);
            const clWaveFormat format =
                MakeFormat(kWaveTagFloat, 2, static_cast<std::uint32_t>(fin), 64);
            // Set up once per pair and then copied for each blocking, so the three runs start from
            // the same state and a conversion never touches `prepared` itself.
            clResampler prepared;
            ASSERT_TRUE(prepared.Setup(format, fout));
            // The product comes before the division, so only the final result is rounded down;
            // dividing the rates first would turn 48000 / 44100 into 1.
            const std::size_t expected =
                frames * static_cast<std::size_t>(fout) / static_cast<std::size_t>(fin);
            std::vector<std::uint8_t> first;
            // Whole has to come first: it fills `first`, which the other two blockings are
            // compared with.
            for (Blocks blocks : {Blocks::Whole, Blocks::Fixed4096, Blocks::Random}) {
                clResampler resampler = prepared;
                const std::vector<std::uint8_t> out =
                    Convert(resampler, format, input, blocks, fin + fout);
                ASSERT_EQ(out.size(), expected * 2 * sizeof(double));
                if (blocks == Blocks::Whole) {
                    first = out;
                } else {
                    // Comparing inside ASSERT_TRUE keeps a failure to the message instead of
                    // printing elements of two long byte vectors.
                    ASSERT_TRUE(out == first) << "blocking changed the output";
                }
            }
        }
    }
}

const Pair kMainPairs[] = {{44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100},
                           {44100, 32000}, {8000, 48000},  {192000, 48000}};

// An impulse at an input frame that falls on an output frame comes out exactly there, with a
// symmetric (linear-phase) response around it: no delay, no offset.
TEST(ResamplerStream, ImpulsesComeOutAlignedWithTheirInputFrame) {
    // After dividing by the common divisor g, fin / g input frames last exactly as long as fout /
    // g output frames, so multiples of these are the instants where both grids meet. For 44100 to
    // 48000, g is 300 and 147 inputs match 160 outputs; the second multiple is 300 / 160 + 1 = 2,
    // which puts the impulse at input 294 and expects it at output 320. The + 1 makes that output
    // frame larger than 300 for each pair, which the symmetry check below relies on.
    for (const Pair& p : kMainPairs) {
        SCOPED_TRACE(::testing::Message() << p.fin << " -> " << p.fout);
        const int g = std::gcd(p.fin, p.fout);
        for (int multiple : {0, 300 / (p.fout / g) + 1}) {
            const std::size_t inFrame = static_cast<std::size_t>(multiple) * (p.fin / g);
            const std::size_t outFrame = static_cast<std::size_t>(multiple) * (p.fout / g);
            std::vector<double> signal(static_cast<std::size_t>(p.fin) / 2, 0.0);
            signal[inFrame] = 1.0;
            const std::vector<double> out = ConvertDoubles(p.fin, p.fout, 1, signal);
            ASSERT_EQ(out.size(), signal.size() * p.fout / p.fin);
            // Compares magnitudes, so a negative lobe larger than the main peak would be found as
            // well and fail the test.
            const auto peak = std::max_element(out.begin(), out.end(), [](double a, double b) {
                return std::abs(a) < std::abs(b);
            });
            EXPECT_EQ(static_cast<std::size_t>(peak - out.begin()), outFrame);
            // An impulse on the very first frame has no outputs before it, so there is no left
            // side to compare and `outFrame - j` would run below zero.
            if (multiple == 0) continue;
            for (std::size_t j = 1; j < 200; ++j) {
                ASSERT_NEAR(out[outFrame - j], out[outFrame + j], 1e-9) << "offset " << j;
            }
        }
    }
}

// The fractions dropped here are 918.75 to 918, 0.92 to 0 and 845.71 to 845. A single input frame
// may therefore yield no output at all, even though the call ends the stream.
TEST(ResamplerStream, ExampleLengths) {
    // 44100 frames are one second: exactly 48000 frames come out.
    EXPECT_EQ(ConvertDoubles(44100, 48000, 2, Noise(2 * 44100, 1), Blocks::Random).size(),
              2u * 48000);
    EXPECT_EQ(ConvertDoubles(48000, 44100, 1, Noise(1000, 2)).size(), 918u);
    EXPECT_EQ(ConvertDoubles(48000, 44100, 1, Noise(1, 2)).size(), 0u);
    EXPECT_EQ(ConvertDoubles(44100, 48000, 3, Noise(3 * 777, 3), Blocks::Random).size(), 3u * 845);
}

// A stream of several batches of the long filter, fed in blocks cut anywhere, inside frames too:
// the cut frame is carried over to the next block, and the stream is the one a single block
// gives, to the byte.
TEST(ResamplerStream, BlocksCutInsideFramesGiveTheStreamOfOneBlock) {
    struct Case {
        int fin, fout;
        std::uint16_t tag, channels, bits;
    };
    // The frames are 16, 6, 4 and 6 bytes long, so random byte counts cut between the samples of a
    // frame and also inside a sample.
    const Case cases[] = {{96000, 44100, kWaveTagFloat, 2, 64},
                          {48000, 44100, kWaveTagPcm, 3, 16},
                          {44100, 32000, kWaveTagFloat, 1, 32},
                          {44100, 48000, kWaveTagPcm, 2, 24}};
    const std::size_t frames = 150000;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fin << " -> " << c.fout << ", " << c.channels
                                          << " x " << c.bits << " bits");
        const clWaveFormat format =
            MakeFormat(c.tag, c.channels, static_cast<std::uint32_t>(c.fin), c.bits);
        const std::size_t frameBytes = format.Record().nBlockAlign;
        const std::vector<double> noise = Noise(frames * c.channels, 7);
        std::vector<std::uint8_t> input(frames * frameBytes);
        for (std::size_t i = 0; i < noise.size(); ++i) {
            if (c.bits == 64) {
                std::memcpy(input.data() + 8 * i, &noise[i], 8);
            } else if (c.bits == 32) {
                const float value = static_cast<float>(noise[i]);
                std::memcpy(input.data() + 4 * i, &value, 4);
            } else {
                // Values within 2^21 either way fit 24 bits. For 16 bits only the low two bytes
                // are copied, on a little-endian machine: 0.3 becomes 0x133333 and is stored as
                // 0x3333. The result is still noise, and that is enough, since both converters
                // read the same bytes.
                const std::int32_t value = static_cast<std::int32_t>(noise[i] * (1 << 22));
                std::memcpy(input.data() + (c.bits / 8) * i, &value, c.bits / 8);
            }
        }
        clResampler whole;
        ASSERT_TRUE(whole.Setup(format, c.fout));
        const std::vector<std::uint8_t> expected = Convert(whole, format, input, Blocks::Whole);
        // Evaluated left to right, so the count is rounded down to whole frames before it becomes
        // bytes: 150000 x 44100 / 96000 = 68906.25 gives 68906 frames of 16 bytes.
        ASSERT_EQ(expected.size(), frames * c.fout / c.fin * frameBytes);

        clResampler cut;
        ASSERT_TRUE(cut.Setup(format, c.fout));
        // Seeded from the case, so the cuts that break a stream are the same in the next run.
        std::mt19937 generator(c.fin + c.channels);
        std::uniform_int_distribution<std::size_t> length(1, 70000);
        std::vector<std::uint8_t> out;
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t count = std::min(length(generator), input.size() - at);
            clAudioBuffer block(input.data() + at, static_cast<std::uint32_t>(count), format);
            // Advanced after the block has taken its start and before Process, so that the final
            // flag below is true just for the block that reaches the end of the input.
            at += count;
            ASSERT_TRUE(cut.Process(block, at == input.size()));
            out.insert(out.end(), cut.Output().Data(), cut.Output().Data() + cut.Output().Valid());
        }
        EXPECT_TRUE(out == expected) << "the cut blocks changed the stream";
    }
}

// Thirty blocks of 100 frames stay below one step, so each call must succeed with no output. The
// whole stream, 3000 x 48000 / 44100 = 3265 frames of 16 bytes, then has to come from the last
// call alone.
TEST(ResamplerStream, SmallBlocksWaitForAWholeStepAndAFinalEmptyCallFlushes) {
    const clWaveFormat format = MakeFormat(kWaveTagFloat, 2, 44100, 64);
    clResampler resampler;
    ASSERT_TRUE(resampler.Setup(format, 48000));
    const std::vector<double> signal = Noise(2 * 3000, 4);
    std::size_t emitted = 0;
    for (std::size_t frame = 0; frame < 3000; frame += 100) {
        clAudioBuffer block(signal.data() + 2 * frame, 100 * 16, format);
        ASSERT_TRUE(resampler.Process(block, false));
        EXPECT_EQ(resampler.Output().Valid(), 0u) << "a step needs about 5000 frames";
        emitted += resampler.Output().Valid();
    }
    // Holds no samples, only the stream's format; the final flag is what asks for the flush.
    clAudioBuffer empty;
    empty.Format() = format;
    ASSERT_TRUE(resampler.Process(empty, true));
    emitted += resampler.Output().Valid();
    EXPECT_EQ(emitted, 3265u * 16);
    EXPECT_EQ(resampler.Output().Format().Record().nSamplesPerSec, 48000u);
}

// Checks the address as well as the size: equal pointers show that the block is passed through
// without a copy, so the output is valid only as long as the caller's bytes are.
TEST(ResamplerStream, EqualRatesBorrowTheBlock) {
    const clWaveFormat format = MakeFormat(kWaveTagPcm, 2, 44100, 16);
    clResampler resampler;
    ASSERT_TRUE(resampler.Setup(format, 44100));
    std::vector<std::uint8_t> bytes(400, 7);
    clAudioBuffer block;
    block.Assign(bytes.data(), 400, format, true);
    ASSERT_TRUE(resampler.Process(block, true));
    EXPECT_EQ(resampler.Output().Data(), bytes.data());
    EXPECT_EQ(resampler.Output().Valid(), 400u);
}

// The two rates share only the divisor 5, which leaves the ratio 9600 / 1601, and Setup is
// expected to refuse it. Process must then return false too, even for a block in the very format
// that was given to Setup.
TEST(ResamplerStream, FailedSetupLeavesTheConverterUnusable) {
    const clWaveFormat format = MakeFormat(kWaveTagPcm, 1, 8005, 16);
    clResampler resampler;
    EXPECT_FALSE(resampler.Setup(format, 48000));
    std::vector<std::uint8_t> bytes(200, 0);
    clAudioBuffer block(bytes.data(), 200, format);
    EXPECT_FALSE(resampler.Process(block, true));
}

// A converter that has run conversions of every kind, even one cut off half-way, and is set up
// again converts as a fresh one: nothing of a previous stream survives a new setup.
TEST(ResamplerStream, SetupAgainConvertsAsAFreshConverter) {
    const std::vector<std::uint8_t> input = AsBytes(Noise(2 * 7000, 9));
    const int pairs[][2] = {{44100, 48000}, {22050, 44100}, {48000, 44100}, {44100, 32000}};
    clResampler reused;
    for (const auto& before : pairs) {
        const clWaveFormat first = MakeFormat(kWaveTagFloat, 2, before[0], 64);
        ASSERT_TRUE(reused.Setup(first, before[1]));
        // Half of 7000 frames of 16 bytes is 3500 whole frames. The block is sent without the
        // final flag, so the stream is left open with input still unflushed when the next Setup
        // comes.
        std::vector<std::uint8_t> half(input.begin(), input.begin() + input.size() / 2);
        clAudioBuffer block(half.data(), static_cast<std::uint32_t>(half.size()), first);
        ASSERT_TRUE(reused.Process(block, false));
        // Just the first pair of this loop follows the stream that was cut off; the later ones
        // follow a finished conversion of the pair before them. Both kinds of leftover state are
        // thus covered, as is setting up the same pair twice.
        for (const auto& after : pairs) {
            SCOPED_TRACE(::testing::Message() << before[0] << " -> " << before[1] << ", then "
                                              << after[0] << " -> " << after[1]);
            const clWaveFormat format = MakeFormat(kWaveTagFloat, 2, after[0], 64);
            clResampler fresh;
            ASSERT_TRUE(fresh.Setup(format, after[1]));
            ASSERT_TRUE(reused.Setup(format, after[1]));
            EXPECT_TRUE(Convert(reused, format, input, Blocks::Random, 3) ==
                        Convert(fresh, format, input, Blocks::Random, 3));
        }
    }
}

// A full-scale square wave overshoots after filtering; 16-bit output must clip, never wrap.
TEST(ResamplerStream, IntegerOutputClipsAtFullScale) {
    const std::size_t frames = 20000;
    std::vector<std::int16_t> square(frames);
    std::vector<double> reference(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Runs of 22 high and 22 low samples make a square wave of about 1002 Hz at 44100 Hz.
        square[i] = (i / 22) % 2 == 0 ? 32767 : -32768;
        // The same samples as doubles, -1.0 to 32767 / 32768. Their conversion is not limited to
        // the integer range, so it shows where the 16-bit output had to clip.
        reference[i] = square[i] / 32768.0;
    }
    const clWaveFormat format = MakeFormat(kWaveTagPcm, 1, 44100, 16);
    clResampler resampler;
    ASSERT_TRUE(resampler.Setup(format, 48000));
    std::vector<std::uint8_t> bytes(frames * 2);
    std::memcpy(bytes.data(), square.data(), bytes.size());
    const std::vector<std::uint8_t> out = Convert(resampler, format, bytes, Blocks::Random);
    const std::vector<double> exact = ConvertDoubles(44100, 48000, 1, reference);
    ASSERT_EQ(out.size(), exact.size() * 2);
    int clippedHigh = 0, clippedLow = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        std::int16_t value;
        std::memcpy(&value, out.data() + 2 * i, 2);
        // Back in 16-bit units, the double result decides what the integer must be. At 32767.3
        // only 32767 is accepted; in between, the half-step tolerance demands rounding to nearest:
        // 1000.6 stored as 1000 would be 0.6 away and fail.
        const double scaled = exact[i] * 32768.0;
        if (scaled >= 32767.0) {
            ASSERT_EQ(value, 32767) << i;
            ++clippedHigh;
        } else if (scaled <= -32768.0) {
            ASSERT_EQ(value, -32768) << i;
            ++clippedLow;
        } else {
            ASSERT_NEAR(value, scaled, 0.5 + 1e-6) << i;
        }
    }
    // Without enough clipped samples on both sides the checks above could pass without testing the
    // limits.
    EXPECT_GT(clippedHigh, 100);
    EXPECT_GT(clippedLow, 100);
}

// 8-bit silence is 0x80: flushing with 0 would pull the tail of the stream down.
TEST(ResamplerStream, EightBitStreamsFlushWithSilence) {
    for (const Pair& p : {Pair{44100, 48000}, Pair{48000, 44100}}) {
        const clWaveFormat format =
            MakeFormat(kWaveTagPcm, 2, static_cast<std::uint32_t>(p.fin), 8);
        clResampler resampler;
        ASSERT_TRUE(resampler.Setup(format, p.fout));
        const std::vector<std::uint8_t> silence(2 * 3000, 0x80);
        const std::vector<std::uint8_t> out =
            Convert(resampler, format, silence, Blocks::Fixed4096);
        // Rounded down in frames before the two channels are counted: 3265 frames up and 2756
        // down, so 6530 and 5512 bytes.
        ASSERT_EQ(out.size(), 2u * (3000 * static_cast<std::size_t>(p.fout) / p.fin));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x80; }));
    }
}

}  // namespace

// The first outputs of up-sampling against the two-stage form evaluated directly: the short
// filter interpolates from the first input frame on, only at or after that frame, and the long
// filter runs over those samples alone. A whole-factor ratio applies both filters as one, which
// must give the same start, and the same where the long filter's reach ends.
TEST(ResamplerStream, UpSamplingStartsAsTheDirectTwoStageForm) {
    // 11025 -> 192000: a short filter of one tap per phase.
    const Pair pairs[] = {{8000, 16000},  {22050, 44100}, {8000, 48000},
                          {44100, 48000}, {32000, 44100}, {11025, 192000}};
    for (const Pair& pair : pairs) {
        const clWaveFormat format = MakeFormat(kWaveTagFloat, 1, pair.fin, 64);
        clResampler resampler;
        ASSERT_TRUE(resampler.Setup(format, pair.fout));
        // This converter is set up only to read its design; the output under test comes from the
        // separate ConvertDoubles call below.
        const ResamplerDesign& d = resampler.Design();
        const std::int64_t o = d.oversampling;
        const std::int64_t shortCentre = (d.polyphaseLength - 1) / 2;
        const std::int64_t longCentre = (d.fftLength - 1) / 2;
        // Output n is centred on interpolated sample o x n and reaches longCentre samples to
        // either side, so up to about this output the long filter still extends before the first
        // sample.
        const std::int64_t delay = longCentre / o;
        // Both spacings are counted on the common grid of rate1. For illustration, 44100 to 48000
        // with o = 2 on a grid of 14112000 would put 320 positions between inputs and 147 between
        // interpolated samples.
        const std::int64_t perInput = d.rate1 / pair.fin, perSample = d.rate1 / (o * pair.fout);
        const std::vector<double> x = Noise(static_cast<std::size_t>(pair.fin), 11);
        const std::vector<double> y = ConvertDoubles(pair.fin, pair.fout, 1, x);
        ASSERT_GT(y.size(), static_cast<std::size_t>(delay + 64));
        // u[p], p >= 0: the interpolated sample at R1 position p x perSample from the first frame.
        std::vector<double> u(static_cast<std::size_t>(o * (delay + 64) + longCentre + 1));
        for (std::size_t p = 0; p < u.size(); ++p) {
            // Adding the centre cancels the short filter's own delay, so u[p] belongs to position
            // p x perSample itself. Input k then meets tap i = at - k x perInput; the loop
            // condition keeps i from going negative, and inputs too old for the filter are skipped
            // by the length test.
            const std::int64_t at = static_cast<std::int64_t>(p) * perSample + shortCentre;
            for (std::int64_t k = 0; k * perInput <= at && k < static_cast<std::int64_t>(x.size());
                 ++k) {
                const std::int64_t i = at - k * perInput;
                if (i < d.polyphaseLength)
                    u[p] += x[k] * d.polyphase.At(static_cast<int>(i % d.polyphase.phases),
                                                  static_cast<int>(i / d.polyphase.phases));
            }
        }
        // The long filter's taps are kept in the design with a factor of 2 / fftSize in them,
        // which this takes out again.
        const double scale = d.fftSize / 2.0;
        const auto direct = [&](std::int64_t n) {
            double sum = 0.0;
            // At j = longCentre the sum reads u[o x n], the sample at the output's own time. The
            // condition j <= m drops the taps that would reach before u[0], so nothing is assumed
            // to exist ahead of the stream.
            const std::int64_t m = o * n + longCentre;
            for (std::int64_t j = 0; j < d.fftLength && j <= m; ++j)
                sum += d.fftFilter[j] * scale * u[m - j];
            return sum;
        };
        for (std::int64_t n : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, delay / 2}) {
            EXPECT_NEAR(y[n], direct(n), 1e-12) << pair.fin << " -> " << pair.fout << " at " << n;
        }
        // Runs across the point where the long filter stops being cut off by the start of the
        // stream. Its largest index, o x (delay + 3) + longCentre, stays inside u, which was sized
        // for delay + 64.
        for (std::int64_t n = delay - 40; n < delay + 4; ++n)
            ASSERT_NEAR(y[n], direct(n), 1e-12) << pair.fin << " -> " << pair.fout << " at " << n;
    }
}

// Down-sampling by a whole factor D keeps every D-th output of the long filter alone, centred on
// input frame k D: at the start, where the start-up delay ends, in the middle and at the very end
// (where the filter reaches into the flushing silence), in stereo, for factors that filter only
// the kept outputs (2 to 24) and one beyond them that filters every position (48).
TEST(ResamplerStream, WholeFactorDownSamplingIsEveryDthOutputOfTheLongFilter) {
    const Pair pairs[] = {{16000, 8000},  {96000, 32000}, {44100, 22050},
                          {32000, 8000},  {192000, 8000}, {48000, 1000}};
    for (const Pair& pair : pairs) {
        const clWaveFormat format = MakeFormat(kWaveTagFloat, 2, pair.fin, 64);
        clResampler resampler;
        ASSERT_TRUE(resampler.Setup(format, pair.fout));
        const ResamplerDesign& d = resampler.Design();
        // The direct sum below works on the input frames themselves, which is only right when
        // there is no interpolation stage before the long filter.
        ASSERT_EQ(d.oversampling, 1);
        const std::int64_t factor = pair.fin / pair.fout;
        const std::int64_t centre = (d.fftLength - 1) / 2;
        // The extra 777 frames move the end off a round length: 48000 to 1000 has 24777 frames,
        // which make 516 outputs with 9 frames left over.
        const std::size_t frames = static_cast<std::size_t>(pair.fin) / 2 + 777;
        const std::vector<double> x = Noise(2 * frames, 13);
        const std::vector<double> y = ConvertDoubles(pair.fin, pair.fout, 2, x, Blocks::Random);
        const std::int64_t outputs = static_cast<std::int64_t>(frames) / factor;
        ASSERT_EQ(y.size(), static_cast<std::size_t>(2 * outputs));
        const double scale = d.fftSize / 2.0;
        const auto direct = [&](std::int64_t k, int channel) {
            double sum = 0.0;
            for (std::int64_t j = 0; j < d.fftLength; ++j) {
                // At j = centre this is input frame k x factor, the one the output is centred on.
                // Positions before the stream or past its end count as silence and add nothing.
                const std::int64_t at = k * factor + centre - j;
                if (at >= 0 && at < static_cast<std::int64_t>(frames))
                    sum += d.fftFilter[j] * scale * x[2 * at + channel];
            }
            return sum;
        };
        const std::int64_t delay = centre / factor;
        // From `delay` on, the filter no longer reaches before frame 0, so its neighbours test
        // both sides of that change, while the last two outputs depend on the flush.
        for (const std::int64_t k : {std::int64_t{0}, std::int64_t{1}, delay - 1, delay,
                                     delay + 1, outputs / 2, outputs - 2, outputs - 1}) {
            for (int channel = 0; channel < 2; ++channel) {
                EXPECT_NEAR(y[2 * k + channel], direct(k, channel), 1e-12)
                    << pair.fin << " -> " << pair.fout << " at " << k << " channel " << channel;
            }
        }
    }
}
