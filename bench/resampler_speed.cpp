// Wall time of the rate converter alone, with nothing but the standard library, so that the
// Windows build can run it under Wine where Google Benchmark and the peer libraries are missing.
// Prints the kernel set the run-time table chose, then per main pair the best of the repetitions:
//   kernels avx2
//   time 44100->48000 0.412345 (seconds, best of N)
// Options: --seconds=S (signal length, 60), --repetitions=N (5), --kernels=baseline to time the
// baseline kernels on a CPU that has more.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/resample/kernel_table.h"
#include "bench/resampler_signal.h"

namespace {

struct RatePair {
    int fin, fout;
};

const RatePair kMainPairs[] = {
    {44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100}, {44100, 32000}};

struct Options {
    double seconds = 60.0;
    int repetitions = 5;
    bool baseline = false;
};

bool Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            options.seconds = std::atof(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
            options.repetitions = std::atoi(argv[i] + 14);
        } else if (std::strcmp(argv[i], "--kernels=baseline") == 0) {
            options.baseline = true;
        } else {
            return false;
        }
    }
    return options.seconds > 0 && options.repetitions > 0;
}

// Best rather than median: on a shared machine the noise only ever adds time.
double BestSeconds(const std::vector<double>& in, const RatePair& pair, int repetitions) {
    double best = -1;
    for (int r = 0; r < repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (bench_signal::Convert(in, pair.fin, pair.fout) == 0) return -1;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: resampler_speed [--seconds=S] [--repetitions=N] [--kernels=baseline]\n");
        return 2;
    }
    if (options.baseline) ForceKernels(KernelSet::kBaseline);
    std::printf("kernels %s\n", ResamplerKernels().name);
    for (const RatePair& pair : kMainPairs) {
        const std::vector<double> in = bench_signal::MusicLike(pair.fin, options.seconds);
        const double best = BestSeconds(in, pair, options.repetitions);
        if (best < 0) {
            std::fprintf(stderr, "%d->%d: the conversion failed\n", pair.fin, pair.fout);
            return 1;
        }
        std::printf("time %d->%d %.6f\n", pair.fin, pair.fout, best);
        std::fflush(stdout);
    }
    return 0;
}
