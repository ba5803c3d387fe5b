#pragma once
// One file converted through one encoder object, the way the converter host drives the plug-in:
// create, priority, begin with the source's own format, blocks with the last one flagged, end,
// destroy.
#include <cstdint>
#include <functional>
#include <string>

#include "host/os.h"
#include "host/plugin.h"

namespace host {

class InterruptWatch;

struct ConversionJob {
    std::string input;
    std::string output;
};

struct ConversionSettings {
    std::string settings;
    std::string priority;  // passed to ENC_Set "Priority"; empty gives normal
    bool memoryOutput = false;
    bool copyTags = true;  // the input's tags into the MP3 (--no-tags turns it off)
    // Descriptors, os::kNoDescriptor for none; the plug-in gets them as LogWord turns them.
    int traceLog = os::kNoDescriptor;   // shared by all jobs
    int errorsLog = os::kNoDescriptor;  // receives each job's error lines
    int64_t blockFrames = 16384;
    const InterruptWatch* interrupts = nullptr;  // none: the job runs to its end
};

struct ConversionOutcome {
    bool ok = false;
    std::string error;         // one line, when !ok
    bool interrupted = false;  // stopped by a signal; reported once for the whole run
    std::string sourceFormat;  // the record handed to the plug-in, described
    bool passThrough = false;  // the WAV file's own record and bytes
    std::string fedFormat;     // what the plug-in feeds LAME (memory output only)
    int64_t frames = 0;
    int64_t promisedFrames = -1;  // what the input's header declares, -1 when unknown
    uint32_t sampleRate = 0;
    double wallSeconds = 0;
    int64_t outputBytes = 0;

    double AudioSeconds() const {
        return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0;
    }
};

// Frames delivered so far and the total (-1 when unknown).
using ProgressCallback =
    std::function<void(int64_t frames, int64_t totalFrames, uint32_t sampleRate)>;

// Never throws for a failure of the file, the plug-in or LAME: those are the outcome's error.
// The result is written beside the output and renamed onto it on success; a failed job leaves
// what was at the output path as it was.
ConversionOutcome ConvertFile(const Plugin& plugin, const ConversionJob& job,
                              const ConversionSettings& settings, const ProgressCallback& progress);

}  // namespace host
