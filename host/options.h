#pragma once
// The enchost command line.
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class Command { Encode, Info, Estimate, Configure, Help, Version };

struct Options {
    Command command = Command::Help;
    std::string pluginPath;  // empty: search the usual places
    // encode and estimate
    std::string settings;  // the plug-in's settings string, passed on untouched (configure too)
    // encode
    std::string priority;  // "low", "idle", "high" or empty for normal
    bool memoryOutput = false;
    bool strict = false;  // settings the plug-in would ignore or change are a usage error
    bool tags = true;     // --no-tags clears it
    int jobs = 1;
    std::string outputFile;    // -o, one input only
    std::string outputFolder;  // --output-dir
    std::string traceFile;
    std::string errorsFile;
    std::vector<std::string> inputs;
    // estimate
    int64_t durationMs = -1;
    // configure: also print where the panel's controls are on the screen (for tests that
    // drive them with real input)
    bool showPositions = false;
};

struct ParsedArguments {
    std::optional<Options> options;  // absent on error
    std::string error;               // one line naming what is wrong
};

// Arguments without the program name. Options take "--name value" or "--name=value".
ParsedArguments ParseArguments(const std::vector<std::string>& arguments);
std::string UsageText();

}  // namespace host
