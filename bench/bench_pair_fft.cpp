// The converter's two-channel transform (clPairFft) against FFTW on the same split arrays, at
// every size the converter's fast convolutions pick, on both kernel sets. One line per size,
// direction and FFTW plan, our time over FFTW's (medians of interleaved runs):
//   ratio pairfft65536-forward fftw_measure 0.950       (the kernel set the CPU gets)
//   ratio avx2:pairfft65536-forward fftw_measure 1.400   (another set this CPU runs)
//   ratio pairfft65536-forward fftw_measure_interleaved 1.100
// fftw_estimate and fftw_measure are FFTW's split-array transform (fftw_plan_guru_split_dft);
// fftw_measure_interleaved is its transform of interleaved complex values, which its vector code
// favours, as a bound on what a transform of these sizes can do. FFTW runs in place, as ours.
// Then, for our sets only, the forms the converter calls beside them (see BenchFused).
// Options: --sizes=N,N,... (default: all), --runs=R (interleaved rounds, default 9).

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/resample/kernel_table.h"
#include "audio/resample/resampler_pair_fft.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::size_t> DefaultSizes() {
    std::vector<std::size_t> sizes;
    for (std::size_t n = 4096; n <= 262144; n *= 2) {
        sizes.push_back(n);
        if (3 * n <= 262144) sizes.push_back(3 * n);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Both arrays of one transform, with the values every timed call starts from.
struct Data {
    explicit Data(std::size_t n) : points(n) {
        re = fftw_alloc_real(n);
        im = fftw_alloc_real(n);
        interleaved = fftw_alloc_complex(n);
        std::mt19937 generator(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        sourceRe.resize(n);
        sourceIm.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            sourceRe[i] = value(generator);
            sourceIm[i] = value(generator);
        }
    }
    ~Data() {
        fftw_free(re);
        fftw_free(im);
        fftw_free(interleaved);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    void Refill() {
        std::memcpy(re, sourceRe.data(), points * sizeof(double));
        std::memcpy(im, sourceIm.data(), points * sizeof(double));
        for (std::size_t i = 0; i < points; ++i) {
            interleaved[i][0] = sourceRe[i];
            interleaved[i][1] = sourceIm[i];
        }
    }

    std::size_t points;
    double* re;
    double* im;
    fftw_complex* interleaved;
    std::vector<double> sourceRe, sourceIm;
};

// FFTW's inverse of split arrays is its forward transform with the parts swapped.
fftw_plan SplitPlan(Data& data, bool forward, unsigned flags) {
    fftw_iodim dimension{static_cast<int>(data.points), 1, 1};
    double* re = forward ? data.re : data.im;
    double* im = forward ? data.im : data.re;
    return fftw_plan_guru_split_dft(1, &dimension, 0, nullptr, re, im, re, im, flags);
}

fftw_plan InterleavedPlan(Data& data, bool forward, unsigned flags) {
    return fftw_plan_dft_1d(static_cast<int>(data.points), data.interleaved, data.interleaved,
                            forward ? FFTW_FORWARD : FFTW_BACKWARD, flags);
}

struct Variant {
    std::string name;  // the key of its times
    std::function<void()> run;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each round times every variant in turn, so load from elsewhere falls on all of them alike.
std::map<std::string, double> TimeInterleaved(const std::vector<Variant>& variants, Data& data,
                                              int runs) {
    const int calls = static_cast<int>(std::max<std::size_t>(4, (1u << 21) / data.points));
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < runs; ++round) {
        for (const Variant& variant : variants) {
            for (int call = 0; call < calls; ++call) {
                data.Refill();
                const Clock::time_point start = Clock::now();
                variant.run();
                times[variant.name].push_back(
                    std::chrono::duration<double>(Clock::now() - start).count());
            }
        }
    }
    std::map<std::string, double> medians;
    for (const auto& [name, values] : times) medians[name] = Median(values);
    return medians;
}

struct KernelChoice {
    KernelSet set;
    const char* prefix;
};

// The forms the converter's convolutions call, which FFTW has no counterpart of: a forward
// transform of a half-filled block, and inverses that first form a product, or a sum of three
// products, while reading them in. Those read two and six times the arrays a plain inverse
// does, so their time per point shows where the memory, not the arithmetic, sets the pace.
// One line each: time <set>pairfft<N>-<form> <us> us <ns> ns/point.
void BenchFused(std::size_t n, int runs, const std::vector<KernelChoice>& sets,
                const clPairFft& fft, Data& data) {
    constexpr std::size_t kSummed = 3;
    std::vector<AlignedDoubles> arrays(4 * kSummed + 2, AlignedDoubles(n));
    std::mt19937 generator(static_cast<unsigned>(n) + 1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::size_t a = 0; a < 4 * kSummed; ++a) {
        for (double& x : arrays[a]) x = value(generator);
    }
    clPairFft::Products one{1, {arrays[0].data()}, {arrays[1].data()}, {arrays[2].data()},
                            {arrays[3].data()}};
    clPairFft::Products summed;
    summed.count = kSummed;
    for (std::size_t t = 0; t < kSummed; ++t) {
        summed.re[t] = arrays[4 * t].data();
        summed.im[t] = arrays[4 * t + 1].data();
        summed.factorRe[t] = arrays[4 * t + 2].data();
        summed.factorIm[t] = arrays[4 * t + 3].data();
    }
    double* outRe = arrays[4 * kSummed].data();
    double* outIm = arrays[4 * kSummed + 1].data();
    const std::pair<const char*, std::function<void()>> forms[] = {
        {"forwardhalfzero", [&] { fft.ForwardHalfZero(data.re, data.im); }},
        {"multiplyinverse", [&] { fft.MultiplySumInverse(one, outRe, outIm); }},
        {"multiplysuminverse3", [&] { fft.MultiplySumInverse(summed, outRe, outIm); }},
    };
    for (const auto& [form, run] : forms) {
        std::vector<Variant> variants;
        for (const KernelChoice& choice : sets) {
            const KernelSet set = choice.set;
            variants.push_back({choice.prefix, [set, &run] {
                                    ForceKernels(set);
                                    run();
                                }});
        }
        const std::map<std::string, double> medians = TimeInterleaved(variants, data, runs);
        for (const KernelChoice& choice : sets) {
            const double seconds = medians.at(choice.prefix);
            std::printf("time %spairfft%zu-%s %.3f us %.3f ns/point\n", choice.prefix, n, form,
                        1e6 * seconds, 1e9 * seconds / static_cast<double>(n));
        }
        std::fflush(stdout);
    }
}

void BenchSize(std::size_t n, int runs, const std::vector<KernelChoice>& sets) {
    Data data(n);
    fftw_plan plans[2][3];  // [forward?][estimate, measure, interleaved measure]
    for (int forward = 0; forward < 2; ++forward) {
        plans[forward][0] = SplitPlan(data, forward != 0, FFTW_ESTIMATE);
        plans[forward][1] = SplitPlan(data, forward != 0, FFTW_MEASURE);
        plans[forward][2] = InterleavedPlan(data, forward != 0, FFTW_MEASURE);
    }
    clPairFft fft;
    fft.Prepare(n);
    const char* peers[3] = {"fftw_estimate", "fftw_measure", "fftw_measure_interleaved"};
    for (int forward = 1; forward >= 0; --forward) {
        const std::string direction = forward != 0 ? "forward" : "inverse";
        std::vector<Variant> variants;
        for (int p = 0; p < 3; ++p) {
            fftw_plan plan = plans[forward][p];
            if (p == 2) {
                variants.push_back({peers[p], [plan] { fftw_execute(plan); }});
                continue;
            }
            variants.push_back({peers[p], [plan, &data, forward] {
                                    double* re = forward != 0 ? data.re : data.im;
                                    double* im = forward != 0 ? data.im : data.re;
                                    fftw_execute_split_dft(plan, re, im, re, im);
                                }});
        }
        for (const KernelChoice& choice : sets) {
            const KernelSet set = choice.set;
            variants.push_back({choice.prefix, [set, &fft, &data, forward] {
                                    // A pointer store: nothing beside the transform.
                                    ForceKernels(set);
                                    if (forward != 0) {
                                        fft.Forward(data.re, data.im);
                                    } else {
                                        fft.Inverse(data.re, data.im);
                                    }
                                }});
        }
        const std::map<std::string, double> medians = TimeInterleaved(variants, data, runs);
        for (const KernelChoice& choice : sets) {
            const std::string label = std::string(choice.prefix) + "pairfft" + std::to_string(n) +
                                      "-" + direction;
            std::printf("time %s %.3f us\n", label.c_str(), 1e6 * medians.at(choice.prefix));
            for (const char* peer : peers) {
                std::printf("ratio %s %s %.3f\n", label.c_str(), peer,
                            medians.at(choice.prefix) / medians.at(peer));
            }
        }
        std::fflush(stdout);
    }
    for (auto& pair : plans) {
        for (fftw_plan plan : pair) fftw_destroy_plan(plan);
    }
    BenchFused(n, runs, sets, fft, data);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> prefixes;
    prefixes.reserve(3);
    std::vector<std::size_t> sizes = DefaultSizes();
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const char* p = argv[i] + 8; *p != '\0';) {
                char* end = nullptr;
                sizes.push_back(std::strtoull(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else {
            std::fprintf(stderr, "usage: %s [--sizes=N,N,...] [--runs=R]\n", argv[0]);
            return 2;
        }
    }
    // The set the CPU gets unprefixed, as the converter runs; every other set it can run apart.
    std::vector<KernelChoice> sets;
    const std::string chosen = ResamplerKernels().name;
    for (KernelSet set : {KernelSet::kAvx512, KernelSet::kAvx2, KernelSet::kBaseline}) {
        const KernelTable* table = KernelsOf(set);
        if (table == nullptr) continue;
        const bool best = chosen == table->name;
        prefixes.push_back(best ? std::string() : std::string(table->name) + ":");
        sets.push_back({set, ""});
    }
    for (std::size_t i = 0; i < sets.size(); ++i) sets[i].prefix = prefixes[i].c_str();
    for (std::size_t n : sizes) BenchSize(n, runs, sets);
    return 0;
}
