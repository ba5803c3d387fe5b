// The rate converter and its FFT against libsoxr, libsamplerate and FFTW, on the same data in
// the same run, single-threaded, stereo float64. Ends with one line per comparison, read by
// scripts, and the worst ratio against each peer, with three decimals for the 0.05 target:
//   ratio 44100->48000 soxr_vhq_tb 0.930     (our time / the peer's, medians of the repetitions)
//   ratio file3s:44100->48000 soxr_vhq 0.600 (a 3-second file, set-up and teardown included)
//   ratio file3s-first:44100->48000 soxr_vhq 0.800 (the same, our set-up store emptied first)
//   ratio fft32768 fftw 1.400
//   worst soxr_vhq_tb 0.970 96000->44100
// Every engine's timed run follows an untimed conversion of its own of the pair, as a host's later
// files do; our first-file runs then empty our set-up store and are compared with the peers'
// 3-second files.
// Modes: by default the five main pairs on a 60 s signal, 7 repetitions, the 3-second files and
// the transforms; --matrix all 156 ordered pairs of the 13 rates on a short signal (3 s unless
// --seconds says otherwise), 3 repetitions. --seconds=S sets the signal's length; Google
// Benchmark's own options (--benchmark_filter=...) work as usual.

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <samplerate.h>
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/resample/real_fft.h"
#include "audio/resample/resampler.h"
#include "audio/resample/resampler_design_cache.h"
#include "audio/wave_format.h"
#include "bench/resampler_signal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RatePair {
    int fin, fout;
    std::string Name() const { return std::to_string(fin) + "->" + std::to_string(fout); }
};

const RatePair kMainPairs[] = {
    {44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100}, {44100, 32000}};
const int kRates[] = {8000,  11025, 12000, 16000, 22050,  24000, 32000,
                      44100, 48000, 88200, 96000, 176400, 192000};
constexpr double kFileSeconds = 3.0;
const int kFftSizes[] = {32768, 65536, 131072};
using bench_signal::kBlockFrames;
using bench_signal::kChannels;

double gSeconds = 60.0;
bool gMatrix = false;
std::vector<RatePair> gPairs;                       // the pairs of this run's mode
std::map<std::string, std::vector<double>> gTimes;  // "pair engine" -> seconds per repetition

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The shared test material (resampler_signal.h): the whole signal, or its first kFileSeconds as a
// short file.
const std::vector<double>& Signal(int rate, bool file = false) {
    static std::map<std::pair<int, bool>, std::vector<double>> cache;
    std::vector<double>& signal = cache[{rate, file}];
    if (signal.empty()) signal = bench_signal::MusicLike(rate, file ? kFileSeconds : gSeconds);
    return signal;
}

const std::vector<float>& SignalAsFloat(int rate, bool file = false) {
    static std::map<std::pair<int, bool>, std::vector<float>> cache;
    std::vector<float>& signal = cache[{rate, file}];
    if (signal.empty()) {
        const std::vector<double>& source = Signal(rate, file);
        signal.assign(source.begin(), source.end());
    }
    return signal;
}

// A whole signal, a 3-second file (the converter set up and torn down with it, as a converter
// host does for each file it converts), or the first such file of a process.
enum class Run { kWhole, kFile, kFirstFile };

std::size_t RunOurs(const RatePair& pair, bool file) {
    return bench_signal::Convert(Signal(pair.fin, file), pair.fin, pair.fout);
}

std::size_t RunSoxr(const RatePair& pair, bool ourTransitionBand, bool file) {
    const std::vector<double>& in = Signal(pair.fin, file);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    // soxr takes no band narrower than 0.2 % of the Nyquist frequency (176 Hz at 176.4 kHz):
    // there it runs at its narrowest.
    if (ourTransitionBand)
        quality.passband_end =
            std::min(1.0 - 100.0 / (std::min(pair.fin, pair.fout) / 2.0), 0.998);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    const std::unique_ptr<soxr, decltype(&soxr_delete)> resampler(
        soxr_create(pair.fin, pair.fout, kChannels, &error, &io, &quality, &runtime), soxr_delete);
    if (error != nullptr) return 0;
    const std::size_t frames = in.size() / kChannels;
    std::vector<double> out((kBlockFrames * pair.fout / pair.fin + 16384) * kChannels);
    const std::size_t room = out.size() / kChannels;
    std::size_t produced = 0;
    for (std::size_t position = 0; position < frames;) {
        const std::size_t count = std::min(kBlockFrames, frames - position);
        std::size_t used = 0, made = 0;
        soxr_process(resampler.get(), in.data() + position * kChannels, count, &used, out.data(),
                     room, &made);
        position += used;
        produced += made;
    }
    for (std::size_t made = 1; made != 0;) {
        soxr_process(resampler.get(), nullptr, 0, nullptr, out.data(), room, &made);
        produced += made;
    }
    return produced;
}

std::size_t RunSamplerate(const RatePair& pair, bool file) {
    const std::vector<float>& in = SignalAsFloat(pair.fin, file);
    int error = 0;
    const std::unique_ptr<SRC_STATE, decltype(&src_delete)> resampler(
        src_new(SRC_SINC_BEST_QUALITY, kChannels, &error), src_delete);
    if (!resampler) return 0;
    const long frames = static_cast<long>(in.size() / kChannels);
    std::vector<float> out((kBlockFrames * pair.fout / pair.fin + 16384) * kChannels);
    SRC_DATA data{};
    data.src_ratio = static_cast<double>(pair.fout) / pair.fin;
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / kChannels);
    std::size_t produced = 0;
    for (long position = 0;;) {
        const long count = std::min(static_cast<long>(kBlockFrames), frames - position);
        data.data_in = in.data() + position * kChannels;
        data.input_frames = count;
        data.end_of_input = position + count == frames ? 1 : 0;
        if (src_process(resampler.get(), &data) != 0) return 0;
        position += data.input_frames_used;
        produced += static_cast<std::size_t>(data.output_frames_gen);
        if (data.end_of_input != 0 && data.input_frames_used == count &&
            data.output_frames_gen == 0)
            break;
    }
    return produced;
}

enum class Engine { Ours, SoxrVhq, SoxrVhqOurBand, SamplerateBest };

const char* EngineName(Engine engine) {
    switch (engine) {
        case Engine::Ours:
            return "ours";
        case Engine::SoxrVhq:
            return "soxr_vhq";
        case Engine::SoxrVhqOurBand:
            return "soxr_vhq_tb";
        case Engine::SamplerateBest:
            return "lsr_best";
    }
    return "";
}

// The run's word in benchmark names and ratio labels; none for a whole signal.
std::string RunKind(Run run) {
    return run == Run::kFile ? "file3s" : run == Run::kFirstFile ? "file3s-first" : "";
}

std::string Label(const RatePair& pair, Run run) {
    return run == Run::kWhole ? pair.Name() : RunKind(run) + ":" + pair.Name();
}

std::size_t Convert(const RatePair& pair, Engine engine, bool file) {
    switch (engine) {
        case Engine::Ours:
            return RunOurs(pair, file);
        case Engine::SoxrVhq:
            return RunSoxr(pair, false, file);
        case Engine::SoxrVhqOurBand:
            return RunSoxr(pair, true, file);
        case Engine::SamplerateBest:
            return RunSamplerate(pair, file);
    }
    return 0;
}

// Every engine's timed run follows an untimed conversion of its own of the pair (a short file
// before a whole long signal), so each finds the caches and its allocations as a host's later file
// does, whatever pair ran before; ours also finds its set-up store holding what that file kept.
// The first-file runs then empty the store.
void Warm(const RatePair& pair, Engine engine, Run run) {
    Convert(pair, engine, run != Run::kWhole || gSeconds > kFileSeconds);
    if (engine == Engine::Ours && run == Run::kFirstFile) clResamplerCache::Shared().Clear();
}

void BenchConversion(benchmark::State& state, RatePair pair, Engine engine, Run run) {
    const bool file = run != Run::kWhole;
    std::size_t produced = 0;
    for (auto _ : state) {
        Warm(pair, engine, run);
        // Processor time, not wall time: the machines these run on are shared, and time spent
        // waiting for the processor would land on whichever engine happened to be running.
        const std::clock_t start = std::clock();
        produced = Convert(pair, engine, file);
        const double elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        state.SetIterationTime(elapsed);
        // A failed run's time says nothing: it gets no ratio.
        if (produced != 0) gTimes[Label(pair, run) + " " + EngineName(engine)].push_back(elapsed);
        benchmark::DoNotOptimize(produced);
    }
    if (produced == 0) state.SkipWithError("conversion failed");
    state.counters["ns_per_sample_ch"] =
        benchmark::Counter(static_cast<double>(produced * kChannels),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Forward transforms of n reals. Ours works in place, so its data is refilled now and then
// (outside the timing) before the growing values could overflow.
void BenchFft(benchmark::State& state, int n, bool ours) {
    std::vector<double> source(static_cast<std::size_t>(n));
    std::mt19937 generator(n);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (double& x : source) x = value(generator);
    std::vector<double> data = source;
    std::vector<int> work(RealFftWorkAreaSize(n), 0);
    std::vector<double> table(RealFftTableSize(n));
    RealFft(n, 1, data.data(), work.data(), table.data());  // builds the tables
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, source.data(), spectrum, FFTW_ESTIMATE);
    double total = 0;
    int sinceRefill = 0;
    for (auto _ : state) {
        if (++sinceRefill == 16) {
            data = source;
            sinceRefill = 0;
        }
        const Clock::time_point start = Clock::now();
        if (ours) {
            RealFft(n, 1, data.data(), work.data(), table.data());
        } else {
            fftw_execute(plan);
        }
        const double elapsed = Seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    gTimes["fft" + std::to_string(n) + (ours ? " ours" : " fftw")].push_back(
        total / static_cast<double>(state.iterations()));
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

void RegisterConversion(const RatePair& pair, Engine engine, Run run, int repetitions) {
    const std::string kind = run == Run::kWhole ? "convert" : RunKind(run);
    const std::string name = kind + "/" + pair.Name() + "/" + EngineName(engine);
    benchmark::RegisterBenchmark(name.c_str(), BenchConversion, pair, engine, run)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(repetitions)
        ->Unit(benchmark::kMillisecond);
}

void RegisterAll() {
    if (gMatrix) {
        for (int fin : kRates) {
            for (int fout : kRates) {
                if (fin != fout) gPairs.push_back(RatePair{fin, fout});
            }
        }
    } else {
        gPairs.assign(std::begin(kMainPairs), std::end(kMainPairs));
    }
    for (const RatePair& pair : gPairs) {
        SignalAsFloat(pair.fin);  // made now, outside every timing
        Signal(pair.fin, true);
        for (Engine engine :
             {Engine::Ours, Engine::SoxrVhq, Engine::SoxrVhqOurBand, Engine::SamplerateBest}) {
            const bool slow = engine == Engine::SamplerateBest;
            RegisterConversion(pair, engine, Run::kWhole, gMatrix || slow ? 3 : 7);
            // A short file costs libsamplerate no set-up to speak of: no line of its own.
            if (!gMatrix && !slow) RegisterConversion(pair, engine, Run::kFile, 15);
        }
        if (!gMatrix) RegisterConversion(pair, Engine::Ours, Run::kFirstFile, 15);
    }
    if (gMatrix) return;
    for (int n : kFftSizes) {
        for (bool ours : {true, false}) {
            const std::string name = "fft/" + std::to_string(n) + (ours ? "/ours" : "/fftw");
            benchmark::RegisterBenchmark(name.c_str(), BenchFft, n, ours)
                ->UseManualTime()
                ->Iterations(12800000 / n)
                ->Repetitions(5)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

struct Worst {
    double ratio = 0.0;
    std::string label;
};

void PrintRatio(const std::string& label, const std::string& ours, const std::string& peer,
                const char* peerName, Worst* worst = nullptr) {
    const auto a = gTimes.find(ours), b = gTimes.find(peer);
    if (a == gTimes.end() || b == gTimes.end()) return;
    const double ratio = Median(a->second) / Median(b->second);
    std::printf("ratio %s %s %.3f\n", label.c_str(), peerName, ratio);
    if (worst != nullptr && ratio > worst->ratio) *worst = Worst{ratio, label};
}

void PrintRatios() {
    const Engine peers[] = {Engine::SoxrVhq, Engine::SoxrVhqOurBand, Engine::SamplerateBest};
    std::map<std::string, Worst> worst;  // per peer, over the conversions of whole signals
    for (Run run : {Run::kWhole, Run::kFile, Run::kFirstFile}) {
        for (const RatePair& pair : gPairs) {
            const std::string label = Label(pair, run);
            // A peer's first file is any file of it: it keeps nothing between set-ups.
            const std::string peerLabel = Label(pair, run == Run::kWhole ? run : Run::kFile);
            for (Engine peer : peers) {
                PrintRatio(label, label + " ours", peerLabel + " " + EngineName(peer),
                           EngineName(peer),
                           run == Run::kWhole ? &worst[EngineName(peer)] : nullptr);
            }
        }
    }
    for (int n : kFftSizes) {
        const std::string label = "fft" + std::to_string(n);
        PrintRatio(label, label + " ours", label + " fftw", "fftw");
    }
    for (Engine peer : peers) {
        const Worst& w = worst[EngineName(peer)];
        if (!w.label.empty())
            std::printf("worst %s %.3f %s\n", EngineName(peer), w.ratio, w.label.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    bool secondsGiven = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            gSeconds = std::max(1.0, std::atof(argv[i] + 10));
            secondsGiven = true;
        } else if (std::strcmp(argv[i], "--matrix") == 0) {
            gMatrix = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    if (gMatrix && !secondsGiven) gSeconds = 3.0;
    // Repetitions of the engines take turns, so that a slow spell of the machine does not land
    // on one engine only.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool chosen = false;
    for (char* argument : arguments)
        chosen = chosen || std::strstr(argument, "random_interleaving") != nullptr;
    if (!chosen) arguments.push_back(interleave.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    PrintRatios();
    return 0;
}
