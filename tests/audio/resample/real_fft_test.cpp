/*
 * Checks a packed real FFT and a bit-reversed complex FFT against a direct sum of the DFT, against
 * signals whose spectra are known in closed form, and by forward and inverse round trips. The
 * transforms work in place, so the tests keep a copy of the input or build it again for the
 * comparison. The real transform also reads and updates a pair of tables that live as long as
 * their holder, so the order of sizes run on one holder matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "audio/resample/real_fft.h"

namespace {

using Complex = std::complex<double>;

// Tables as a caller of RealFft keeps them.
struct FftTables {
    // The work area starts zeroed; after a run that builds tables for size n, work[0] reads n / 4.
    explicit FftTables(int largestN)
        : work(RealFftWorkAreaSize(largestN), 0), table(RealFftTableSize(largestN)) {}
    // Overwrites data with the result: direction 1 goes to the packed spectrum, -1 back to
    // samples. n must not pass largestN, since both vectors are sized once from it.
    void Run(int n, int direction, std::vector<double>& data) {
        RealFft(n, direction, data.data(), work.data(), table.data());
    }
    std::vector<int> work;
    std::vector<double> table;
};

// The same seed gives the same signal, so a failure repeats from run to run.
std::vector<double> RandomSignal(int n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> signal(n);
    for (double& x : signal) x = value(generator);
    return signal;
}

std::vector<Complex> DirectDft(const std::vector<Complex>& x) {
    const std::size_t n = x.size();
    std::vector<Complex> spectrum(n);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Reducing j * k modulo n keeps the angle within one turn, where it loses no digits:
            // for n = 8, j = 3, k = 5 the product 15 becomes 7, the same point on the circle.
            sum += x[j] *
                   std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / n);
        }
        spectrum[k] = sum;
    }
    return spectrum;
}

// The packed layout read back as bins 0..n/2.
Complex PackedBin(const std::vector<double>& packed, int k, int n) {
    // Bins 0 and n / 2 of a real signal have no imaginary part, so they share the first two slots.
    // With n = 8, bin 4 is packed[1] and bin 3 is packed[6] and packed[7].
    if (k == 0) return packed[0];
    if (k == n / 2) return packed[1];
    return {packed[2 * k], packed[2 * k + 1]};
}

double MaxAbs(const std::vector<double>& values) {
    double largest = 0;
    for (double v : values) largest = std::max(largest, std::abs(v));
    return largest;
}

class RealFftSizes : public ::testing::TestWithParam<int> {};

TEST_P(RealFftSizes, ForwardMatchesDirectDft) {
    const int n = GetParam();
    const std::vector<double> signal = RandomSignal(n, 7 + n);
    std::vector<Complex> asComplex(signal.begin(), signal.end());
    const std::vector<Complex> expected = DirectDft(asComplex);
    std::vector<double> data = signal;
    FftTables tables(n);
    tables.Run(n, 1, data);
    for (int k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(std::abs(PackedBin(data, k, n) - expected[k]), 0.0, 1e-12 * n) << "bin " << k;
    }
}

// Neither direction normalises: a forward and an inverse run of size 8 return the input times 4.
TEST_P(RealFftSizes, InverseOfForwardIsHalfNTimesTheInput) {
    const int n = GetParam();
    const std::vector<double> signal = RandomSignal(n, 11 + n);
    std::vector<double> data = signal;
    FftTables tables(n);
    tables.Run(n, 1, data);
    tables.Run(n, -1, data);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(data[i], signal[i] * n / 2, 1e-13 * n * std::log2(n + 1.0)) << i;
}

TEST_P(RealFftSizes, SpectrumProductIsHalfNTimesTheCircularConvolution) {
    const int n = GetParam();
    const std::vector<double> a = RandomSignal(n, 3), b = RandomSignal(n, 5);
    std::vector<double> expected(n, 0.0);
    for (int i = 0; i < n; ++i) {
        // The index wraps, as a product of spectra implies: with n = 4, a[3] * b[2] is added to
        // expected[1].
        for (int j = 0; j < n; ++j) expected[(i + j) % n] += a[i] * b[j];
    }
    FftTables tables(n);
    std::vector<double> fa = a, fb = b;
    tables.Run(n, 1, fa);
    tables.Run(n, 1, fb);
    std::vector<double> product(n);
    // The first two slots are separate real bins, so they are multiplied one by one; a complex
    // product would mix bin 0 with bin n / 2.
    product[0] = fa[0] * fb[0];
    if (n > 1) product[1] = fa[1] * fb[1];
    for (int k = 1; k < n / 2; ++k) {
        const Complex p = Complex(fa[2 * k], fa[2 * k + 1]) * Complex(fb[2 * k], fb[2 * k + 1]);
        product[2 * k] = p.real();
        product[2 * k + 1] = p.imag();
    }
    tables.Run(n, -1, product);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(product[i], expected[i] * n / 2, 1e-11 * n) << i;
}

// Sizes are powers of two, and the largest is held down by the quadratic reference sums.
INSTANTIATE_TEST_SUITE_P(SmallSizes, RealFftSizes,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 512, 2048, 4096));

TEST(RealFft, ImpulseGivesAFlatSpectrum) {
    for (int n : {4, 64, 32768}) {
        std::vector<double> data(n, 0.0);
        data[0] = 1.0;
        FftTables tables(n);
        tables.Run(n, 1, data);
        EXPECT_DOUBLE_EQ(data[0], 1.0);
        EXPECT_DOUBLE_EQ(data[1], 1.0);
        for (int k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(data[2 * k], 1.0, 1e-15) << n << " bin " << k;
            ASSERT_NEAR(data[2 * k + 1], 0.0, 1e-15) << n << " bin " << k;
        }
    }
}

TEST(RealFft, ConstantGoesToDcOnly) {
    const int n = 65536;
    std::vector<double> data(n, 0.25);
    FftTables tables(n);
    tables.Run(n, 1, data);
    EXPECT_NEAR(data[0], 0.25 * n, 1e-9);
    // Bin 0 holds the whole sum, 0.25 * 65536 = 16384; once it is cleared, the largest value left
    // is the leakage into the other bins.
    data[0] = 0;
    EXPECT_LT(MaxAbs(data), 1e-10);
}

TEST(RealFft, LargeSizesRoundTripAccurately) {
    for (int n : {32768, 65536, 131072}) {
        const std::vector<double> signal = RandomSignal(n, 1);
        std::vector<double> data = signal;
        FftTables tables(n);
        tables.Run(n, 1, data);
        tables.Run(n, -1, data);
        double worst = 0;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(data[i] / (n / 2) - signal[i]));
        EXPECT_LT(worst, 1e-14) << n;
    }
}

// A tone that falls exactly on a bin lands there and nowhere else.
TEST(RealFft, BinToneLandsOnItsBin) {
    const int n = 32768, bin = 1234;
    std::vector<double> data(n);
    for (int i = 0; i < n; ++i) data[i] = std::cos(2.0 * std::numbers::pi * bin * i / n);
    FftTables tables(n);
    tables.Run(n, 1, data);
    // A real cosine splits evenly between bin 1234 and its mirror 31534, which the packed form
    // does not store, so the stored half is n / 2 = 16384.
    EXPECT_NEAR(data[2 * bin], n / 2.0, 1e-8);
    data[2 * bin] = 0;
    EXPECT_LT(MaxAbs(data), 1e-8);
}

TEST(RealFft, TablesGrowForALargerSizeAndServeSmallerOnes) {
    FftTables tables(4096);
    std::vector<double> small = RandomSignal(256, 9), large = RandomSignal(4096, 10);
    std::vector<double> smallReference = small;
    FftTables fresh(256);
    fresh.Run(256, 1, smallReference);

    std::vector<double> data = small;
    tables.Run(256, 1, data);
    EXPECT_EQ(tables.work[0], 256 / 4);
    tables.Run(4096, 1, large);
    EXPECT_EQ(tables.work[0], 4096 / 4);
    // The earlier run overwrote data, so the input is loaded again before size 256 runs on tables
    // now built for 4096.
    data = small;
    tables.Run(256, 1, data);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(data[i], smallReference[i], 1e-12) << i;
}

TEST(ComplexFft, ForwardIsTheDftInBitReversedOrderAndTheInverseUndoesIt) {
    for (std::size_t points : {1u, 2u, 4u, 8u, 32u, 128u, 2048u, 8192u}) {
        std::vector<double> interleaved = RandomSignal(static_cast<int>(2 * points), 21);
        std::vector<Complex> input(points);
        for (std::size_t i = 0; i < points; ++i)
            input[i] = {interleaved[2 * i], interleaved[2 * i + 1]};
        // The extra element keeps the table from being empty at one point, where points / 2 is 0.
        std::vector<double> twiddles(points / 2 + 1);
        FillComplexFftTwiddles(twiddles.data(), points);

        std::vector<double> data = interleaved;
        ComplexFftForwardBitReversed(data.data(), points, twiddles.data(), points);
        // The permutation goes to a copy, because the inverse below takes its input still in
        // bit-reversed order. With 8 points, bin 1 (001) sits at position 4 (100).
        std::vector<double> natural = data;
        BitReversePermute(natural.data(), points);
        // The direct sum grows with the square of the size, so 8192 points get the round trip
        // alone.
        if (points <= 2048) {
            const std::vector<Complex> expected = DirectDft(input);
            for (std::size_t k = 0; k < points; ++k) {
                ASSERT_NEAR(std::abs(Complex(natural[2 * k], natural[2 * k + 1]) - expected[k]),
                            0.0, 1e-12 * points)
                    << points << " bin " << k;
            }
        }
        ComplexFftInverseBitReversed(data.data(), points, twiddles.data(), points);
        for (std::size_t i = 0; i < 2 * points; ++i) {
            // The complex pair scales by the full number of points, not by half as the real pair
            // does.
            ASSERT_NEAR(data[i], interleaved[i] * points, 1e-12 * points) << points << " at " << i;
        }
    }
}

TEST(ComplexFft, SharesTheTablesOfALargerSize) {
    const std::size_t points = 512;
    std::vector<double> bigTable(4096 / 2), ownTable(points / 2);
    FillComplexFftTwiddles(bigTable.data(), 4096);
    FillComplexFftTwiddles(ownTable.data(), points);
    std::vector<double> a = RandomSignal(2 * points, 4), b = a;
    // The last argument is the size the twiddles were filled for, which may exceed the transform's
    // own: here 512 points run on a table for 4096.
    ComplexFftForwardBitReversed(a.data(), points, bigTable.data(), 4096);
    ComplexFftForwardBitReversed(b.data(), points, ownTable.data(), points);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-12);
}

}  // namespace
