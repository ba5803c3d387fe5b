/*
 * Turns the words after the program name into an Options value, or into one line of error text.
 * ParseArguments walks the words once through an ArgumentReader and hands each to the Parser, as
 * an option or as a plain word; both write into the one Options the Parser holds. An option that
 * takes a value may draw the next word from the same reader, so words must be consumed in order.
 * Rules that join several options wait for Check, which runs after the last word, so options may
 * stand before or after the command.
 */
#include "host/options.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace host {
namespace {

constexpr int kMaxJobs = 64;

// A name added here also needs its own case in Parser::Positional, where a name with no case of
// its own becomes Estimate.
bool IsCommandName(const std::string& word) {
    return word == "encode" || word == "info" || word == "estimate" || word == "configure";
}

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<int> ParseJobs(const std::string& text) {
    // Digits only, so signs and spaces are refused, and at most three of them, so stoi below
    // cannot overflow and throw. "064" passes as 64; "0" and "65" get through here and fail the
    // range check.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > kMaxJobs) return std::nullopt;
    return value;
}

std::optional<int64_t> ParseSeconds(const std::string& text) {
    // Needed before strtod: for an empty text the end pointer would equal the text's end and the
    // result would pass as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod must have used the whole text, so "5s" is refused, and so are "nan" and "inf", which
    // it does parse. The upper bound keeps the milliseconds at 1e15 or less, well inside int64_t.
    if (end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds < 0 ||
        seconds > 1e12)
        return std::nullopt;
    // Rounds to the nearest millisecond: "1.5" gives 1500 and "0.0004" gives 0.
    return static_cast<int64_t>(std::llround(seconds * 1000.0));
}

// Walks the words, handing out values for options that take one.
class ArgumentReader {
  public:
    // Keeps a reference, not a copy: the vector must outlive the reader.
    explicit ArgumentReader(const std::vector<std::string>& words) : words_(words) {}
    bool AtEnd() const { return next_ >= words_.size(); }
    // Call only when AtEnd() is false; there is no bounds check here.
    const std::string& Take() { return words_[next_++]; }
    // The value of option name: the text after '=' in the word, else the following word.
    std::optional<std::string> Value(const std::optional<std::string>& inline_) {
        // An inline value counts even when empty, so "--settings=" sets an empty text and leaves
        // the next word alone.
        if (inline_) return inline_;
        if (AtEnd()) return std::nullopt;
        // The next word is taken whatever it looks like. Values may start with a dash, as in
        // --settings "-V 2", so one is not mistaken for an option.
        return Take();
    }

  private:
    const std::vector<std::string>& words_;
    size_t next_ = 0;
};

// State gathered over all words. Option, Positional and Check return false through Fail, which
// leaves the reason in error; ParseArguments stops at the first false.
struct Parser {
    Options options;
    bool commandSeen = false;
    bool durationSeen = false;
    std::string error;

    bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }

    bool Option(const std::string& name, const std::optional<std::string>& inline_,
                ArgumentReader& reader);
    bool Positional(const std::string& word);
    bool Check();
};

bool Parser::Option(const std::string& name, const std::optional<std::string>& inline_,
                    ArgumentReader& reader) {
    if (name == "-h" || name == "--help") {
        options.command = Command::Help;
        // Counts as the command, so "--help encode" keeps Help and files "encode" under the
        // inputs, which Check does not look at for Help.
        commandSeen = true;
        return true;
    }
    if (name == "--version") {
        options.command = Command::Version;
        commandSeen = true;
        return true;
    }
    if (name == "--memory" || name == "--strict") {
        if (inline_) return Fail(name + " takes no value");
        (name == "--memory" ? options.memoryOutput : options.strict) = true;
        return true;
    }
    if (name == "--positions") {
        if (inline_) return Fail("--positions takes no value");
        options.showPositions = true;
        return true;
    }
    if (name == "--no-tags") {
        if (inline_) return Fail("--no-tags takes no value");
        options.tags = false;
        return true;
    }
    struct Target {
        const char* name;
        std::string* value;
    };
    // Pointers into options, so one loop serves every option that takes plain text. "-o" and
    // "--output" share a field; when an option is repeated the last value stands.
    const Target targets[] = {
        {"--plugin", &options.pluginPath}, {"--settings", &options.settings},
        {"--priority", &options.priority}, {"-o", &options.outputFile},
        {"--output", &options.outputFile}, {"--output-dir", &options.outputFolder},
        {"--trace", &options.traceFile},   {"--errors", &options.errorsFile}};
    // Fetched once, and only for names known to take a value, so an unknown option does not
    // swallow the word after it. Nothing here means either an unknown name or a missing value; the
    // branches below tell the two apart.
    const std::optional<std::string> value = [&]() -> std::optional<std::string> {
        if (name == "-j" || name == "--jobs" || name == "--duration") return reader.Value(inline_);
        for (const Target& target : targets) {
            if (name == target.name) return reader.Value(inline_);
        }
        return std::nullopt;
    }();
    if (name == "-j" || name == "--jobs") {
        const std::optional<int> jobs = value ? ParseJobs(*value) : std::nullopt;
        if (!jobs)
            return Fail(name + " needs a number of jobs from 1 to " + std::to_string(kMaxJobs));
        options.jobs = *jobs;
        return true;
    }
    if (name == "--duration") {
        const std::optional<int64_t> ms = value ? ParseSeconds(*value) : std::nullopt;
        if (!ms) return Fail("--duration needs a number of seconds, 0 or more");
        options.durationMs = *ms;
        // Recorded apart from the value so that Check can tell whether the option was given at
        // all, 0 being a valid duration.
        durationSeen = true;
        return true;
    }
    for (const Target& target : targets) {
        if (name != target.name) continue;
        if (!value) return Fail(name + " needs a value");
        *target.value = *value;
        return true;
    }
    return Fail("unknown option " + name);
}

bool Parser::Positional(const std::string& word) {
    // The first plain word must be the command; each later one is an input, even one spelled like
    // a command.
    if (!commandSeen) {
        if (!IsCommandName(word))
            return Fail("unknown command '" + word + "' (use encode, info, estimate or configure)");
        options.command = word == "encode"      ? Command::Encode
                          : word == "info"      ? Command::Info
                          : word == "configure" ? Command::Configure
                                                : Command::Estimate;
        commandSeen = true;
        return true;
    }
    options.inputs.push_back(word);
    return true;
}

bool Parser::Check() {
    const Options& o = options;
    if (!commandSeen) return Fail("no command given (use encode, info, estimate or configure)");
    // Help and Version skip every rule below, so they work beside options that would not fit
    // another command.
    if (o.command == Command::Help || o.command == Command::Version) return true;
    // Judged by values that differ from their defaults, not by which options were typed: "info -j
    // 1" passes, "info -j 2" does not. A new encode option has to be added to this test.
    const bool encodeOnly = !o.priority.empty() || o.memoryOutput || o.strict || !o.tags ||
                            o.jobs != 1 || !o.outputFile.empty() || !o.outputFolder.empty() ||
                            !o.traceFile.empty() || !o.errorsFile.empty();
    if (o.command != Command::Encode && encodeOnly)
        return Fail("that option belongs to the encode command");
    if (o.command != Command::Encode && !o.inputs.empty())
        return Fail("unexpected argument '" + o.inputs.front() + "'");
    if (o.command == Command::Info && !o.settings.empty()) return Fail("info takes no --settings");
    if (o.command != Command::Configure && o.showPositions)
        return Fail("--positions belongs to the configure command");
    if (o.command != Command::Estimate && durationSeen)
        return Fail("--duration belongs to the estimate command");
    if (o.command == Command::Estimate && !durationSeen)
        return Fail("estimate needs --duration SECONDS");
    // From here on the rules concern encode alone.
    if (o.command != Command::Encode) return true;
    if (o.inputs.empty()) return Fail("encode needs at least one input file");
    if (!o.outputFile.empty() && !o.outputFolder.empty())
        return Fail("give either -o or --output-dir, not both");
    if (!o.outputFile.empty() && o.inputs.size() != 1)
        return Fail("-o names one output: give one input, or use --output-dir");
    // Lower case is for the comparison only; options.priority keeps the spelling the user gave.
    const std::string priority = Lower(o.priority);
    if (!priority.empty() && priority != "low" && priority != "idle" && priority != "high" &&
        priority != "normal") {
        return Fail("--priority must be low, idle, high or normal");
    }
    return true;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    Parser parser;
    ArgumentReader reader(arguments);
    bool optionsEnded = false;
    while (!reader.AtEnd()) {
        const std::string word = reader.Take();
        bool ok = true;
        // A lone "-" and an empty word are too short to be options and count as plain words, as
        // does everything after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            ok = parser.Positional(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word.rfind("-j", 0) == 0 && word.size() > 2 && word[2] != '-' &&
                   word.find('=') == std::string::npos) {
            ok = parser.Option("-j", word.substr(2), reader);  // -j4
        } else {
            // Splits at the first '=' only, so a value may hold more of them:
            // --settings=-freq="48000" gives the value -freq="48000". Words with a single dash are
            // not split, which makes "-o=x" an unknown option.
            const size_t equals = word.find('=');
            const bool hasValue = equals != std::string::npos && word.rfind("--", 0) == 0;
            ok = parser.Option(
                hasValue ? word.substr(0, equals) : word,
                hasValue ? std::optional<std::string>(word.substr(equals + 1)) : std::nullopt,
                reader);
        }
        if (!ok) return {std::nullopt, parser.error};
    }
    if (!parser.Check()) return {std::nullopt, parser.error};
    return {parser.options, {}};
}

// Written by hand, not built from the option table: a change to Parser::Option or Parser::Check
// has to be carried over here.
std::string UsageText() {
    return "usage:\n"
           "  enchost encode [--settings TEXT] [--strict] [--priority low|idle|high] [--memory] "
           "[--no-tags] [-j N]\n"
           "                 [-o FILE | --output-dir DIR] [--trace FILE] [--errors FILE] INPUT...\n"
           "  enchost info\n"
           "  enchost --version   enchost's version, the plug-in's answers and the LAME it runs\n"
           "  enchost estimate [--settings TEXT] --duration SECONDS\n"
           "  enchost configure [--settings TEXT] [--positions]\n"
           "                  the plug-in's settings panel in a window (Windows build only); closing\n"
           "                  the window (Escape or the close box) prints the settings it shows;\n"
           "                  --positions also prints where its controls are on the screen\n"
           "options for every command:\n"
           "  --plugin PATH   the plug-in to load (else $MP3LAME_PLUGIN, else mp3lame_plugin.so\n"
           "                  beside enchost or in the folder above it)\n"
           "encode:\n"
           "  --settings TEXT the plug-in's settings string, e.g. \"-V 2\" or \"-b 192 "
           "-freq=\\\"48000\\\"\"\n"
           "  --memory        let the plug-in hand the MP3 stream back instead of writing the "
           "file\n"
           "  --strict        refuse settings the plug-in would ignore or change (else a warning)\n"
           "  --no-tags       leave the input's title, artist, album... out of the MP3\n"
           "  -j N            convert N files at once\n"
           "  -o FILE         the output of a single input (default: the input's name with .mp3)\n"
           "  --output-dir DIR  write every output into DIR\n"
           "  --trace FILE, --errors FILE  the plug-in's trace and error logs (UTF-16LE)\n"
           "Input: WAV (PCM, float, extensible), AIFF, FLAC, Ogg and whatever else libsndfile "
           "reads.\n";
}

}  // namespace host
