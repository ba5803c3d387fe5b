#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/resampler_design.h"
#include "audio/resampler_kernels.h"
#include "audio/resampler_test_support.h"

// The decimation reads the long filter's O phase results where they lie instead of an
// interleaved stream; whatever the factor, the lane width, the phase it starts on and where its
// first tap falls (before the origin too, on every residue), it must give the plain polyphase sum
// over the interleaved stream.

namespace {

using resampler_test::Random;

struct Case {
    std::int32_t fin, fout;
    int factor;  // the O the design picks, checked below
};

const Case kCases[] = {{96000, 44100, 3}, {48000, 44100, 3}, {44100, 32000, 2},
                       {48000, 32000, 2}, {96000, 48000, 1}, {192000, 8000, 1}};

TEST(DecimatePhases, EqualsThePolyphaseSumOverTheInterleavedStream) {
    for (const Case& c : kCases) {
        ResamplerDesign design;
        ASSERT_TRUE(DesignResampler(c.fin, c.fout, 2, design));
        ASSERT_EQ(design.oversampling, c.factor) << c.fin << " -> " << c.fout;
        const PolyphaseTable& table = design.polyphase;
        const ResidueTable residues = SplitByResidue(table, c.factor);
        const std::int64_t o = c.factor;
        // The stream w[n] for positions n from -before on, per channel.
        const std::int64_t before = 3 * (table.taps + o);
        const std::int64_t positions = 400 + 2 * before;
        const std::vector<double> left = Random(static_cast<std::size_t>(positions), 11);
        const std::vector<double> right = Random(static_cast<std::size_t>(positions), 12);
        auto stream = [&](const std::vector<double>& w, std::int64_t n) { return w[n + before]; };
        // Phase r's planes hold w[m O + r] at index m, from m = -before / O on.
        const std::int64_t lead = before / o + 1;
        const std::size_t plane = static_cast<std::size_t>(positions / o + lead + 64);
        std::vector<double> planes(2 * static_cast<std::size_t>(o) * plane, 0.0);
        for (std::int64_t r = 0; r < o; ++r) {
            double* re = planes.data() + 2 * r * static_cast<std::int64_t>(plane) + lead;
            for (std::int64_t m = -before / o; (m + 1) * o + before < positions; ++m) {
                re[m] = stream(left, m * o + r);
                re[m + static_cast<std::int64_t>(plane)] = stream(right, m * o + r);
            }
        }
        const double* origin = planes.data() + lead;
        for (int width = 1; width <= 2; ++width) {
            const std::int64_t taps = table.taps;
            for (const std::int64_t offset : {-taps - o, -taps - 1, std::int64_t{0}, o - 1}) {
                for (const int startPhase : {0, table.phases / 2}) {
                    // A stereo lane alone, and one of two lanes in three channels.
                    for (const int channels : {2, 3}) {
                        const int firstChannel = channels - 2;
                        std::vector<double> out(3 * 400, 0.0);
                        int phase = startPhase;
                        const std::int64_t first = 1, limit = 150;
                        const int made = DecimatePhases(
                            origin, static_cast<std::ptrdiff_t>(plane), width, offset, first, limit,
                            table, residues, phase, out.data(), channels, firstChannel);
                        int s = startPhase, p = 0;
                        for (std::int64_t b = first; b < limit; ++p) {
                            for (int k = 0; k < width; ++k) {
                                const std::vector<double>& w = k == 0 ? left : right;
                                double expect = 0.0;
                                for (int t = 0; t < table.taps; ++t)
                                    expect +=
                                        table.At(table.order[s], t) * stream(w, offset + b + t);
                                ASSERT_NEAR(
                                    out[static_cast<std::size_t>(p * channels + firstChannel + k)],
                                    expect, 1e-12)
                                    << c.fin << " -> " << c.fout << " width " << width << " offset "
                                    << offset << " channels " << channels << " output " << p;
                            }
                            b += table.step[s];
                            s = (s + 1) % static_cast<int>(table.order.size());
                        }
                        EXPECT_EQ(made, p);
                        EXPECT_EQ(phase, s);
                    }
                }
            }
        }
    }
}

}  // namespace
