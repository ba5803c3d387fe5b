/*
 * Carries one command line from its arguments to an exit status. Help and version return before
 * LoadPlugin runs, so a failure there cannot stop them, and an encode's settings are judged before
 * it as well. An encode then opens its logs, plans one output per input, sets aside jobs whose
 * output is already claimed and runs the rest as a batch. Its outcomes are kept at the index of
 * the planned job, which the warnings and the summary rely on.
 */
#include "host/commands.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "host/batch.h"
#include "host/configure.h"
#include "host/interrupt_watch.h"
#include "host/options.h"
#include "host/os.h"
#include "host/plugin.h"
#include "host/settings_check.h"
#include "host/summary.h"
#include "host/version.h"
#include "host/text.h"

namespace host {
namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

// Null after the reason has been printed. Locating and loading write to the same error string, and
// loading is skipped for an empty path so that the reason from locating survives.
std::unique_ptr<Plugin> LoadPlugin(const Options& options, const Console& console) {
    std::string error;
    const std::string path = LocatePlugin(options.pluginPath, &error);
    std::unique_ptr<Plugin> plugin = path.empty() ? nullptr : Plugin::Load(path, &error);
    if (!plugin) console.err << "enchost: " << error << '\n';
    return plugin;
}

// A question the plug-in leaves unanswered is printed as "(no answer)" and still counts as
// success; only a missing encoder fails.
int RunInfo(const Plugin& plugin, const Console& console) {
    Encoder encoder(plugin, kNoLog, kNoLog);
    if (!encoder.IsValid()) {
        console.err << "enchost: the plug-in could not create an encoder\n";
        return kFailure;
    }
    console.out << "plug-in: " << plugin.Path() << '\n'
                << "extension: " << encoder.TextAnswer(u"Extension").value_or("(no answer)") << '\n'
                << "licence: " << encoder.TextAnswer(u"Copyright License").value_or("(no answer)")
                << '\n';
    return 0;
}

int RunEstimate(const Plugin& plugin, const Options& options, const Console& console) {
    Encoder encoder(plugin, kNoLog, kNoLog);
    // An encoder that could not be created and a missing estimate both end as no value, and so
    // share one message.
    const std::optional<int64_t> bytes =
        encoder.IsValid() ? encoder.EstimatedBytes(options.settings, options.durationMs)
                          : std::nullopt;
    if (!bytes) {
        console.err << "enchost: the plug-in gave no size estimate\n";
        return kFailure;
    }
    console.out << *bytes << " bytes (" << SizeText(*bytes) << ") for "
                << DurationText(static_cast<double>(options.durationMs) / 1000)
                << " with settings '" << options.settings << "'\n";
    return 0;
}

// The shared logs; false after reporting why one cannot be created.
bool OpenLogs(const Options& options, const Console& console, os::FileDescriptor& trace,
              os::FileDescriptor& errors) {
    std::string reason;
    // An empty option leaves the descriptor as the caller passed it. Otherwise the assignment
    // inside the condition stores the new log in the caller's variable before it is tested.
    if (!options.traceFile.empty() &&
        !(trace = os::CreateLog(options.traceFile, &reason)).IsOpen()) {
        console.err << "enchost: cannot write the trace log '" << options.traceFile
                    << "': " << reason << '\n';
        return false;
    }
    if (!options.errorsFile.empty() &&
        !(errors = os::CreateLog(options.errorsFile, &reason)).IsOpen()) {
        console.err << "enchost: cannot write the error log '" << options.errorsFile
                    << "': " << reason << '\n';
        return false;
    }
    return true;
}

// One spelling per file, so that "out/a.mp3" and "./out/a.mp3" are seen to be the same output.
std::string OutputKey(const std::string& path) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist yet, which is usual for an
    // output. It also resolves symbolic links in the part that does exist.
    const std::filesystem::path key =
        std::filesystem::weakly_canonical(std::filesystem::absolute(FilePath(path), error), error);
    // With the plain path as the key, only identical spellings are seen as the same file.
    if (error) return path;
    const std::u8string text = key.u8string();
    return std::string(text.begin(), text.end());
}

// A given output file goes to every input, so with several inputs the check in RunEncode would let
// only the first one run.
std::vector<ConversionJob> PlanJobs(const Options& options, const std::string& extension) {
    std::vector<ConversionJob> jobs;
    for (const std::string& input : options.inputs) {
        jobs.push_back({input, options.outputFile.empty()
                                   ? OutputNameFor(input, options.outputFolder, extension)
                                   : options.outputFile});
    }
    return jobs;
}

// The settings' warnings, before anything converts; false when --strict makes them refuse.
bool ReportSettings(const SettingsReading& reading, bool strict, const Console& console) {
    // Every warning is printed before the refusal, so one strict run shows them all.
    for (const std::string& warning : reading.warnings) {
        console.err << "enchost: " << (strict ? "error: " : "warning: ") << warning << '\n';
    }
    if (!strict || reading.warnings.empty()) return true;
    console.err << "enchost: --strict refuses settings the plug-in would ignore or change; nothing "
                   "was converted\n";
    return false;
}

int RunEncode(const Plugin& plugin, const Options& options, const SettingsReading& reading,
              const Console& console) {
    const InterruptWatch interrupts;  // before the progress board and the jobs start threads
    os::FileDescriptor trace, errors;
    if (!OpenLogs(options, console, trace, errors)) return kFailure;
    std::string extension = ".mp3";
    {
        // The probe lives in its own block, so it is destroyed before the jobs create their
        // encoders. Without an answer the extension stays ".mp3".
        Encoder probe(plugin, kNoLog, kNoLog);
        if (probe.IsValid()) extension = probe.TextAnswer(u"Extension").value_or(extension);
    }
    const std::vector<ConversionJob> jobs = PlanJobs(options, extension);
    ConversionSettings settings;
    settings.settings = options.settings;
    settings.priority = options.priority;
    settings.memoryOutput = options.memoryOutput;
    settings.copyTags = options.tags;
    settings.traceLog = trace.Get();
    settings.errorsLog = errors.Get();
    settings.interrupts = &interrupts;

    // Two jobs writing one file would destroy each other's result: the later ones do not run.
    std::vector<ConversionJob> runnable;
    // The place in jobs of each runnable entry. If job 1 of jobs 0 to 2 repeats the output of job
    // 0, this holds 0 and 2, and the second result of the batch goes to outcomes[2].
    std::vector<size_t> runnableIndex;
    std::vector<ConversionOutcome> outcomes(jobs.size());
    // Maps each output key to the input that claimed it first.
    std::map<std::string, std::string> owners;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // emplace leaves an existing entry alone and returns it, so for a duplicate owner->second
        // is the earlier input.
        const auto [owner, fresh] = owners.emplace(OutputKey(jobs[i].output), jobs[i].input);
        if (fresh) {
            runnable.push_back(jobs[i]);
            runnableIndex.push_back(i);
            continue;
        }
        // ok keeps its default of false, so a duplicate makes the run end with kFailure even if
        // all the others succeed.
        outcomes[i].error =
            "its output '" + jobs[i].output + "' is already the output of '" + owner->second + "'";
        console.err << "enchost: " << jobs[i].input << ": " << outcomes[i].error << '\n';
    }
    {
        // The board's scope ends before the lines below write to the same stream.
        ProgressBoard board(console.err, console.terminal, options.jobs, console.columns);
        const std::vector<ConversionOutcome> ran =
            RunBatch(plugin, runnable, settings, options.jobs, board);
        for (size_t k = 0; k < ran.size(); ++k) outcomes[runnableIndex[k]] = ran[k];
    }
    // A signal takes precedence over the outcomes: the run returns here without warnings or a
    // summary, and the status comes from the signal.
    if (const int signal = interrupts.Signal(); signal != 0) {
        console.err << InterruptedLine(signal, jobs, outcomes) << '\n';
        return InterruptedStatus(signal);
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        const std::string warning = OutcomeWarning(outcomes[i]);
        if (!warning.empty())
            console.err << "enchost: " << jobs[i].input << ": warning: " << warning << '\n';
    }
    console.out << Summary(jobs, outcomes, settings, reading, os::PeakResidentBytes());
    const bool allOk = std::all_of(outcomes.begin(), outcomes.end(),
                                   [](const ConversionOutcome& o) { return o.ok; });
    return allOk ? 0 : kFailure;
}

}  // namespace

// For "music/song.wav" the name starts at 6 and the dot is at 10. Without a folder the result is
// "music/song.mp3", beside the input; with the folder "out" it is "out/song.mp3", and the input's
// own directory is dropped.
std::string OutputNameFor(const std::string& input, const std::string& folder,
                          const std::string& extension) {
    const size_t slash = input.find_last_of(os::kPathSeparators);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The search covers the whole path, so it may find a dot in a directory name. In "a.b/song"
    // the dot is at 1 and the name starts at 4, so the comparison below rejects it and the stem
    // runs to the end.
    const size_t dot = input.find_last_of('.');
    // A leading dot ("./x", ".hidden") is part of the name, not an extension.
    const size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : input.size();
    if (folder.empty()) return input.substr(0, stemEnd) + extension;
    const std::string stem = input.substr(nameStart, stemEnd - nameStart);
    // back() needs a non-empty folder, which the return above guarantees. A folder that already
    // ends in a separator gets no second one.
    const bool separated = std::string(os::kPathSeparators).find(folder.back()) != std::string::npos;
    return folder + (separated ? "" : std::string(1, os::kPathSeparator)) + stem + extension;
}

int RunEnchost(const std::vector<std::string>& arguments, const Console& console) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.options) {
        console.err << "enchost: " << parsed.error << " (enchost --help shows the usage)\n";
        return kUsage;
    }
    const Options& options = *parsed.options;
    if (options.command == Command::Help) {
        console.out << UsageText();
        return 0;
    }
    if (options.command == Command::Version) {
        console.out << VersionReport(options.pluginPath);
        return 0;
    }
    // Other commands get an empty reading, so --strict has nothing to refuse in them.
    const SettingsReading reading = options.command == Command::Encode
                                        ? ReadSettingsAsPluginDoes(options.settings)
                                        : SettingsReading{};
    if (!ReportSettings(reading, options.strict, console)) return kUsage;
    const std::unique_ptr<Plugin> plugin = LoadPlugin(options, console);
    if (!plugin) return kFailure;
    switch (options.command) {
        case Command::Info:
            return RunInfo(*plugin, console);
        case Command::Estimate:
            return RunEstimate(*plugin, options, console);
        case Command::Encode:
            return RunEncode(*plugin, options, reading, console);
        case Command::Configure:
            return RunConfigure(*plugin, options, console);
        // Both returned before the plug-in was loaded and do not arrive here.
        case Command::Help:
        case Command::Version:
            break;
    }
    return 0;
}

}  // namespace host
