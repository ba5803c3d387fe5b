/*
 * Builds the closing report as one string and leaves printing to the caller. Summary walks jobs
 * and outcomes side by side, takes one line per file from FileLine and adds a total.
 * OutcomeWarning supplies the warning text within a line and also decides whether the file counts
 * as warned in the total, so the two agree.
 */
#include "host/summary.h"

#include <cmath>
#include <cstdio>

namespace host {
namespace {

// The format must hold exactly one conversion for a double. Longer text is cut to the buffer, not
// written past it.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string SettingsText(const ConversionSettings& settings, const SettingsReading& reading) {
    std::string text = "settings '" + settings.settings + "'";
    if (!reading.warnings.empty()) text += " read as '" + reading.applied + "'";
    // When every item was ignored the applied text is empty, and the line reads: settings '-x'
    // read as '' (plug-in default).
    const std::string& applied = reading.warnings.empty() ? settings.settings : reading.applied;
    return text + (applied.empty() ? " (plug-in default)" : "");
}

std::string FileLine(const ConversionJob& job, const ConversionOutcome& outcome,
                     const ConversionSettings& settings, const SettingsReading& reading) {
    if (!outcome.ok) return job.input + ": failed: " + outcome.error;
    std::string line =
        job.input + " -> " + job.output + ": " + DurationText(outcome.AudioSeconds());
    // Guards the division: 180 s of audio in 4 s of wall time gives 45.0x, and an unmeasured time
    // leaves the speed out.
    if (outcome.wallSeconds > 0)
        line += Printf(" at %.1fx real time", outcome.AudioSeconds() / outcome.wallSeconds);
    line += ", " + SizeText(outcome.outputBytes);
    line += ", " + SettingsText(settings, reading);
    line +=
        ", from " + outcome.sourceFormat + (outcome.passThrough ? " (as stored)" : " (decoded)");
    if (settings.memoryOutput)
        line += ", memory output" + (outcome.fedFormat.empty() ? "" : " fed " + outcome.fedFormat);
    const std::string warning = OutcomeWarning(outcome);
    if (!warning.empty()) line += "; warning: " + warning;
    return line;
}

}  // namespace

std::string OutcomeWarning(const ConversionOutcome& outcome) {
    // Failed jobs report their error instead, and a zero rate would divide by zero below. With
    // 441000 of 882000 promised frames at 44100 Hz, the text says 10.0 s of 20.0 s.
    if (!outcome.ok || outcome.promisedFrames <= outcome.frames || outcome.sampleRate == 0)
        return {};
    const double rate = outcome.sampleRate;
    return "it ends after " + DurationText(static_cast<double>(outcome.frames) / rate) +
           " of the " + DurationText(static_cast<double>(outcome.promisedFrames) / rate) +
           " its header promises (" + std::to_string(outcome.frames) + " of " +
           std::to_string(outcome.promisedFrames) + " frames)";
}

std::string DurationText(double seconds) {
    if (seconds < 60) return Printf("%.1f s", seconds);
    // Rounds to tenths before splitting, so a carry reaches the minutes: 119.97 s becomes 1200
    // tenths and prints as 2:00.0, not 1:60.0. For 3723 s, 37230 tenths give 1 hour, 2 minutes and
    // 3.0 s, padded to 1:02:03.0.
    const auto tenths = static_cast<int64_t>(std::llround(seconds * 10));
    const int64_t hours = tenths / 36000;
    const int64_t minutes = tenths / 600 % 60;
    const double rest = static_cast<double>(tenths % 600) / 10;
    char text[64];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%04.1f", static_cast<long long>(hours),
                      static_cast<long long>(minutes), rest);
    } else {
        std::snprintf(text, sizeof text, "%lld:%04.1f", static_cast<long long>(minutes), rest);
    }
    return text;
}

// Units step by 1000, not 1024, and MB is the largest: 161300 bytes print as 161.3 kB.
std::string SizeText(int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " B";
    if (bytes < 1000 * 1000) return Printf("%.1f kB", static_cast<double>(bytes) / 1e3);
    return Printf("%.2f MB", static_cast<double>(bytes) / 1e6);
}

std::string Summary(const std::vector<ConversionJob>& jobs,
                    const std::vector<ConversionOutcome>& outcomes,
                    const ConversionSettings& settings, const SettingsReading& reading,
                    uint64_t peakResidentBytes) {
    std::string text;
    size_t converted = 0;
    size_t warned = 0;
    // Stops at the shorter list, while the total below counts all jobs, so a job without an
    // outcome shows up as not converted.
    for (size_t i = 0; i < jobs.size() && i < outcomes.size(); ++i) {
        text += FileLine(jobs[i], outcomes[i], settings, reading) + "\n";
        converted += outcomes[i].ok ? 1 : 0;
        warned += OutcomeWarning(outcomes[i]).empty() ? 0 : 1;
    }
    text += std::to_string(converted) + " of " + std::to_string(jobs.size()) + " file" +
            (jobs.size() == 1 ? "" : "s") + " converted" +
            (warned > 0 ? " (" + std::to_string(warned) + " with a warning)" : "") +
            ", peak memory of enchost " +
            Printf("%.1f MB", static_cast<double>(peakResidentBytes) / 1e6) + "\n";
    return text;
}

}  // namespace host
