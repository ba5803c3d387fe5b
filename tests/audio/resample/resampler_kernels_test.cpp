#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/resample/resampler_design.h"
#include "audio/resample/resampler_kernels.h"
#include "audio/resample/resampler_test_support.h"

// The decimation reads the long filter's O phase results where they lie instead of an
// interleaved stream; whatever the factor, the lane width, the phase it starts on and where its
// first tap falls (before the origin too, on every residue), it must give the plain polyphase sum
// over the interleaved stream. The interpolation writes the O phase streams of the long filter's
// input and must give the plain polyphase sum over the interleaved history, whether or not its
// outputs run in whole cycles of the order table.

namespace {

using resampler_test::Random;

struct Case {
    std::int32_t fin, fout;
    int factor;  // the O the design picks, checked below
};

// Periods of O cycles of the order table: O = 3 cycles of 49 entries (96 -> 44.1 kHz), 147 and
// 1 (its taps serve several periods at once, the last run of them cut short), O = 2 cycles of
// 160, 20 and 1 entries; O = 1.
const Case kCases[] = {{96000, 44100, 3}, {48000, 44100, 3},  {16000, 11025, 3}, {32000, 12000, 3},
                       {44100, 32000, 2}, {176400, 48000, 2}, {48000, 32000, 2}, {96000, 48000, 1},
                       {192000, 8000, 1}};

// Decimation positions of a run: several of the periods in which O = 3 designs repeat their orders
// and residues (960 positions at 96 -> 44.1 kHz), and a part of one.
constexpr std::int64_t kPositions = 2500;

// Two channels of a random stream w[n] for positions n from -before on, and the O phase planes
// that hold them: phase r's real plane (the left channel) holds w[m O + r] at index m, its
// imaginary plane (the right channel) `plane` further.
struct PhasePlanes {
    PhasePlanes(std::int64_t factor, std::int64_t reach) : o(factor), before(reach) {
        const std::int64_t positions = kPositions + 250 + 2 * before;
        left = Random(static_cast<std::size_t>(positions), 11);
        right = Random(static_cast<std::size_t>(positions), 12);
        lead = before / o + 1;
        plane = static_cast<std::size_t>(positions / o + lead + 64);
        planes.assign(2 * static_cast<std::size_t>(o) * plane, 0.0);
        for (std::int64_t r = 0; r < o; ++r) {
            double* re = planes.data() + 2 * r * static_cast<std::int64_t>(plane) + lead;
            for (std::int64_t m = -before / o; (m + 1) * o + before < positions; ++m) {
                re[m] = Stream(0, m * o + r);
                re[m + static_cast<std::int64_t>(plane)] = Stream(1, m * o + r);
            }
        }
    }
    double Stream(int channel, std::int64_t n) const {
        return (channel == 0 ? left : right)[static_cast<std::size_t>(n + before)];
    }
    const double* Origin() const { return planes.data() + lead; }

    std::int64_t o, before, lead = 0;
    std::size_t plane = 0;
    std::vector<double> left, right, planes;
};

struct DecimationRun {
    int width;
    std::int64_t offset;
    int startPhase;
    int channels;  // of the output; the lane writes its channels from channels - 2 on
};

void ExpectPolyphaseSums(const PolyphaseTable& table, const ResidueTable& residues,
                         const PhasePlanes& stream, const DecimationRun& run,
                         const std::string& pair) {
    const int firstChannel = run.channels - 2;
    std::vector<double> out(3 * kPositions, 0.0);
    int phase = run.startPhase;
    const std::int64_t first = 1, limit = kPositions;
    const int made = DecimatePhases(stream.Origin(), static_cast<std::ptrdiff_t>(stream.plane),
                                    run.width, run.offset, first, limit, table, residues, phase,
                                    out.data(), run.channels, firstChannel);
    int s = run.startPhase, p = 0;
    for (std::int64_t b = first; b < limit; ++p) {
        for (int k = 0; k < run.width; ++k) {
            double expect = 0.0;
            for (int t = 0; t < table.taps; ++t)
                expect += table.At(table.order[s], t) * stream.Stream(k, run.offset + b + t);
            ASSERT_NEAR(out[static_cast<std::size_t>(p * run.channels + firstChannel + k)], expect,
                        1e-12)
                << pair << " width " << run.width << " offset " << run.offset << " channels "
                << run.channels << " output " << p;
        }
        b += table.step[s];
        s = (s + 1) % static_cast<int>(table.order.size());
    }
    EXPECT_EQ(made, p) << pair;
    EXPECT_EQ(phase, s) << pair;
}

TEST(DecimatePhases, EqualsThePolyphaseSumOverTheInterleavedStream) {
    for (const Case& c : kCases) {
        const std::string pair = std::to_string(c.fin) + " -> " + std::to_string(c.fout);
        ResamplerDesign design;
        ASSERT_TRUE(DesignResampler(c.fin, c.fout, 2, design));
        ASSERT_EQ(design.oversampling, c.factor) << pair;
        const PolyphaseTable& table = design.polyphase;
        const ResidueTable residues = SplitByResidue(table, c.factor);
        const std::int64_t o = c.factor, taps = table.taps;
        const PhasePlanes stream(o, 3 * (taps + o));
        // First taps before the origin and after it; a stereo lane alone, and one of two lanes
        // in three channels.
        for (int width = 1; width <= 2; ++width) {
            for (const std::int64_t offset : {-taps - o, -taps - 1, std::int64_t{0}, o - 1}) {
                for (const int startPhase : {0, table.phases / 2}) {
                    for (const int channels : {2, 3})
                        ExpectPolyphaseSums(table, residues, stream,
                                            DecimationRun{width, offset, startPhase, channels},
                                            pair);
                }
            }
        }
    }
}

// Up-sampling designs: O = 3 with 10 taps per phase (480-entry cycles), O = 2, O = 1, a 6-entry
// cycle (8000 -> 12000) that recurs over a thousand times in a block: its history is walked in
// pieces, each order's taps once per piece, and the longest cycle of the converter's rates
// (11025 -> 32000: 3840 entries). Up to seven taps the outputs are made a stream at a time over
// whole periods of the table, four to a store: one tap per phase (22050 -> 192000 with O = 3,
// 8000 -> 176400 with O = 2), and three with a stream's last outputs short of four
// (32000 -> 176400: 441 per stream).
const Case kUpCases[] = {{44100, 48000, 3},  {32000, 44100, 2}, {16000, 44100, 2},
                         {8000, 48000, 1},   {8000, 12000, 2},  {11025, 32000, 3},
                         {22050, 192000, 3}, {8000, 176400, 2}, {32000, 176400, 2}};

TEST(InterpolateBlock, EqualsThePolyphaseSumOverTheInterleavedHistory) {
    for (const Case& c : kUpCases) {
        const std::string pair = std::to_string(c.fin) + " -> " + std::to_string(c.fout);
        ResamplerDesign design;
        ASSERT_TRUE(DesignResampler(c.fin, c.fout, 2, design));
        ASSERT_EQ(design.oversampling, c.factor) << pair;
        const PolyphaseTable& table = design.polyphase;
        const int cycle = static_cast<int>(table.order.size());
        // Whole cycles and a part of one, and for short cycles a whole step's worth.
        const int count = std::max(2 * cycle + cycle / 3 + 5, 8191);
        const std::size_t o = static_cast<std::size_t>(c.factor);
        for (const int channels : {2, 3}) {
            // The table's steps hold the channel count of the stream it was designed for.
            ResamplerDesign streamDesign;
            ASSERT_TRUE(DesignResampler(c.fin, c.fout, channels, streamDesign));
            const PolyphaseTable& walk = streamDesign.polyphase;
            std::int64_t frames = 0;
            for (int i = 0; i < count; ++i)
                frames += walk.step[static_cast<std::size_t>(i % cycle)];
            const std::vector<double> history =
                Random(static_cast<std::size_t>(frames + (table.taps + 4) * channels + 64), 21);
            for (int width = 1; width <= 2; ++width) {
                for (const int startPhase : {0, cycle / 2 + 1}) {
                    for (const std::size_t position : {std::size_t{0}, o - 1}) {
                        const std::size_t plane = static_cast<std::size_t>(count) / o + 8;
                        std::vector<double> streams(2 * o * plane, 0.0);
                        std::vector<double*> heads(o);
                        for (std::size_t q = 0; q < o; ++q)
                            heads[q] = streams.data() + 2 * q * plane;
                        const int firstChannel = channels - width;
                        int phase = startPhase;
                        InterpolateBlock(history.data(), channels, width, firstChannel, walk, phase,
                                         heads.data(), c.factor, position,
                                         static_cast<std::ptrdiff_t>(plane), count);
                        std::int64_t q = firstChannel;
                        int s = startPhase;
                        for (int n = 0; n < count; ++n) {
                            const std::size_t at = position + static_cast<std::size_t>(n);
                            for (int k = 0; k < width; ++k) {
                                double expect = 0.0;
                                for (int t = 0; t < walk.taps; ++t)
                                    expect +=
                                        walk.At(walk.order[static_cast<std::size_t>(s)], t) *
                                        history[static_cast<std::size_t>(q + k + t * channels)];
                                ASSERT_NEAR(
                                    heads[at % o][at / o + static_cast<std::size_t>(k) * plane],
                                    expect, 1e-12)
                                    << pair << " channels " << channels << " width " << width
                                    << " start " << startPhase << " output " << n;
                            }
                            q += walk.step[static_cast<std::size_t>(s)];
                            s = (s + 1) % cycle;
                        }
                        EXPECT_EQ(phase, s) << pair;
                    }
                }
            }
        }
    }
}

}  // namespace
