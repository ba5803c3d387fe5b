// End to end: enchost encoding a WAV through the plug-in against the lame program alone on the
// same PCM, to a file and to memory, with and without a 44.1 to 48 kHz rate change.
// Every run is a real process; wall time is measured here, CPU time and peak memory come from
// the kernel (wait4, a job object on Windows) and from enchost's own summary (its peak resident
// memory, LAME's aside). The programs come from the build: absolute paths, or paths beside this
// program (the Windows build, whose folder holds enchost.exe, the DLL and "mp3 (Lame)/lame.exe").
// Prints "ratio <case> <ours/lame wall, median>", "cpu_ratio <case> <value>" where the system
// counts CPU time (Wine does not) and "peak_rss_mb <case> <value>". BENCH_SECONDS (600) sets the
// signal length, BENCH_RUNS (5) the runs per case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "host/demo_signal.h"

namespace {

struct Measurement : bench::ProcessTimes {
    double enchostPeakMb = 0;
};

struct Paths {
    std::filesystem::path folder;
    std::string input;
};

std::map<std::string, std::vector<Measurement>> g_results;

int EnvironmentNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Text in UTF-8, whatever the system's own encoding of paths.
std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

const Paths& Workspace() {
    static const Paths paths = [] {
        Paths made;
        made.folder = std::filesystem::temp_directory_path() / ("bench-endtoend-" + bench::ProcessTag());
        std::filesystem::create_directories(made.folder);
        made.input = PathText(made.folder / "input.wav");
        std::string error;
        if (!host::WriteDemoSignal(made.input, EnvironmentNumber("BENCH_SECONDS", 600), &error)) {
            std::fprintf(stderr, "cannot write the input: %s\n", error.c_str());
            std::exit(1);
        }
        return made;
    }();
    return paths;
}

// enchost's summary ends with "peak memory of enchost <n> MB".
double PeakFromSummary(const std::string& path) {
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())));
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string marker = "peak memory of enchost ";
    const size_t at = text.rfind(marker);
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + marker.size());
}

std::string BuiltProgram(const char* path) { return PathText(bench::ProgramFolder() / path); }

std::vector<std::string> LameCommand(bool resample) {
    const Paths& paths = Workspace();
    std::vector<std::string> command = {BuiltProgram(MP3_LAME_PATH), "--quiet", "-V", "2"};
    if (resample) command.insert(command.end(), {"--resample", "48"});
    command.insert(command.end(), {paths.input, PathText(paths.folder / "lame.mp3")});
    return command;
}

std::vector<std::string> EnchostCommand(bool resample, bool memory) {
    const Paths& paths = Workspace();
    std::vector<std::string> command = {BuiltProgram(ENCHOST_PATH), "encode", "--plugin", BuiltProgram(MP3_PLUGIN_PATH),
                                        "--settings", resample ? "-V 2 -freq=\"48000\"" : "-V 2", paths.input,
                                        "-o", PathText(paths.folder / "enchost.mp3")};
    if (memory) command.push_back("--memory");
    return command;
}

void RunCase(benchmark::State& state, const std::string& name, const std::vector<std::string>& command) {
    const std::string summary = PathText(Workspace().folder / "stdout.txt");
    for (auto _ : state) {
        Measurement measured;
        if (!bench::RunProcess(command, summary, &measured)) {
            state.SkipWithError(("the run failed: " + command.front()).c_str());
            return;
        }
        measured.enchostPeakMb = PeakFromSummary(summary);
        state.SetIterationTime(measured.wallSeconds);
        g_results[name].push_back(measured);
    }
}

void LameFile(benchmark::State& state) { RunCase(state, "lame", LameCommand(false)); }
void EnchostFile(benchmark::State& state) { RunCase(state, "file", EnchostCommand(false, false)); }
void EnchostMemory(benchmark::State& state) { RunCase(state, "memory", EnchostCommand(false, true)); }
void LameResample(benchmark::State& state) { RunCase(state, "lame_48k", LameCommand(true)); }
void EnchostResampleFile(benchmark::State& state) { RunCase(state, "file_48k", EnchostCommand(true, false)); }
void EnchostResampleMemory(benchmark::State& state) { RunCase(state, "memory_48k", EnchostCommand(true, true)); }

template <typename Field>
double Median(const std::vector<Measurement>& runs, Field field) {
    std::vector<double> values;
    for (const Measurement& run : runs) values.push_back(run.*field);
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool CpuKnown(const std::vector<Measurement>& runs) {
    return std::all_of(runs.begin(), runs.end(), [](const Measurement& run) { return run.cpuKnown; });
}

void PrintRatios() {
    struct Pair {
        const char* ours;
        const char* peer;
    };
    for (const Pair& pair : {Pair{"file", "lame"}, Pair{"memory", "lame"}, Pair{"file_48k", "lame_48k"},
                             Pair{"memory_48k", "lame_48k"}}) {
        const auto& ours = g_results[pair.ours];
        const auto& peer = g_results[pair.peer];
        if (ours.empty() || peer.empty()) continue;
        std::printf("ratio %s %.3f\n", pair.ours, Median(ours, &Measurement::wallSeconds) / Median(peer, &Measurement::wallSeconds));
        if (CpuKnown(ours) && CpuKnown(peer))
            std::printf("cpu_ratio %s %.3f\n", pair.ours, Median(ours, &Measurement::cpuSeconds) / Median(peer, &Measurement::cpuSeconds));
    }
    for (const char* name : {"file", "memory", "file_48k", "memory_48k"}) {
        const auto& runs = g_results[name];
        if (runs.empty()) continue;
        double peak = 0;
        for (const Measurement& run : runs) peak = std::max(peak, run.enchostPeakMb);
        std::printf("peak_rss_mb %s %.1f\n", name, peak);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const int runs = EnvironmentNumber("BENCH_RUNS", 5);
    // Alternating the cases spreads the machine's drift over all of them.
    for (auto* bench : {benchmark::RegisterBenchmark("lame/file", LameFile), benchmark::RegisterBenchmark("enchost/file", EnchostFile),
                        benchmark::RegisterBenchmark("enchost/memory", EnchostMemory),
                        benchmark::RegisterBenchmark("lame/resample_48k", LameResample),
                        benchmark::RegisterBenchmark("enchost/file_48k", EnchostResampleFile),
                        benchmark::RegisterBenchmark("enchost/memory_48k", EnchostResampleMemory)}) {
        bench->Iterations(1)->Repetitions(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    Workspace();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    std::error_code ignored;
    std::filesystem::remove_all(Workspace().folder, ignored);
    return 0;
}
