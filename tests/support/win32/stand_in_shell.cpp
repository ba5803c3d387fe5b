// The Windows form of the tests' stand-in LAMEs, which are /bin/sh scripts on Linux. A copy of
// this program named NAME.exe runs the script NAME.sh beside it, written in the small part of
// the shell language that those scripts use, so that one table of scripts serves both systems:
//   statements separated by ';' or new lines, words in '' or "" quotes, $$ (own process id),
//   $0, $1 to $9, $(dirname "$0"), an optional leading exec, redirections >/dev/null, >&2,
//   > FILE and >> FILE, one pipe into tr, sleep N & in the background with $! and wait,
//   NAME=VALUE and $NAME, for NAME; do ...; done over the arguments,
//   if [ A = B ]; then ...; else ...; fi, and the counted loop
//   i=0; while [ $i -lt N ]; do ...; i=$((i+1)); done
// Commands: exit N, cat, head -c N [/dev/zero], echo, printf, sleep SECONDS, kill -SEGV $$, tr,
// wait.
// Anything else ends the program with status 127 and a line on standard error, as sh does.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using Sink = std::function<void(const char*, size_t)>;

void WriteAll(HANDLE handle, const char* data, size_t size) {
    while (size > 0) {
        DWORD wrote = 0;
        if (!WriteFile(handle, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote == 0)
            return;
        data += wrote;
        size -= wrote;
    }
}

Sink HandleSink(HANDLE handle) {
    return [handle](const char* data, size_t size) { WriteAll(handle, data, size); };
}

// Reads standard input in chunks until its end, or limit bytes (all of it for SIZE_MAX).
void ReadInput(size_t limit, const Sink& sink) {
    char chunk[16384];
    size_t total = 0;
    while (total < limit) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof chunk, limit - total));
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, want, &got, nullptr) || got == 0)
            return;
        total += got;
        if (sink) sink(chunk, got);
    }
}

[[noreturn]] void Crash() {
    // Ended with the fault's code at once: no crash dialog or debugger (Wine starts winedbg,
    // which with a display waits for a click) keeps the process alive.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(
        [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
}

[[noreturn]] void Fail(const std::string& what) {
    const std::string line = "stand-in shell: cannot run: " + what + "\n";
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), line.data(), line.size());
    ExitProcess(127);
}

std::string Escapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '0':
                out += '\0';
                break;
            default:
                out += text[i];
        }
    }
    return out;
}

// The script's arguments ($1 ...), its variables and the process id of the last background
// command ($!).
std::vector<std::string> gArguments;
std::map<std::string, std::string> gVariables;
DWORD gBackgroundId = 0;

// A statement's words after quoting and expansion; quotes keep spaces and ';' inside a word.
std::vector<std::string> Words(const std::string& text, const std::string& self) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    auto expand = [&](size_t& i) {
        if (text.compare(i, 2, "$$") == 0) {
            word += std::to_string(GetCurrentProcessId());
            ++i;
        } else if (text.compare(i, 2, "$0") == 0) {
            word += self;
            ++i;
        } else if (text.compare(i, 2, "$!") == 0) {
            word += std::to_string(gBackgroundId);
            ++i;
        } else if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' &&
                   text[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(text[++i] - '0');
            if (n <= gArguments.size()) word += gArguments[n - 1];
        } else if (text[i] == '$' && i + 1 < text.size() && std::isalpha(text[i + 1])) {
            size_t end = i + 1;
            while (end < text.size() && (std::isalnum(text[end]) || text[end] == '_')) ++end;
            word += gVariables[text.substr(i + 1, end - i - 1)];
            i = end - 1;
        } else {
            word += text[i];
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) Fail("unclosed quote");
            word += text.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) expand(i);
        } else {
            expand(i);
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Splits at ';', '&' (kept at the end of its statement: run in the background) and new lines,
// outside quotes; the '&' of ">&2" is part of its word.
std::vector<std::string> Statements(const std::string& script) {
    std::vector<std::string> statements;
    std::string current;
    char quote = 0;
    for (char c : script) {
        if (quote != 0) {
            if (c == quote) quote = 0;
            current += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            current += c;
        } else if (c == '&' && !current.empty() && current.back() == '>') {
            current += c;
        } else if (c == ';' || c == '\n' || c == '&') {
            if (c == '&') current += " &";
            statements.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    statements.push_back(current);
    return statements;
}

constexpr char kSleepOption[] = "--stand-in-sleep";

// sleep N &: a copy of this program that only sleeps, which stays in LAME's job as a grandchild.
void SleepInBackground(const std::string& self, const std::string& seconds,
                       std::vector<HANDLE>& background) {
    std::string command = "\"" + self + "\" " + kSleepOption + " " + seconds;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessA(self.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &created))
        Fail("cannot start the background sleep");
    CloseHandle(created.hThread);
    gBackgroundId = created.dwProcessId;
    background.push_back(created.hProcess);
}

// The counted loop, written out as its body N times.
std::string UnrollLoops(std::string script) {
    static const std::regex loop(
        R"(i=0;\s*while \[ \$i -lt (\d+) \];\s*do (.*?);\s*i=\$\(\(i\+1\)\);\s*done)");
    std::smatch match;
    while (std::regex_search(script, match, loop)) {
        std::string body;
        for (int n = std::stoi(match[1]); n > 0; --n) body += match[2].str() + ";";
        script = match.prefix().str() + body + match.suffix().str();
    }
    return script;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

class Shell {
  public:
    explicit Shell(std::string self) : self_(std::move(self)) {}

    void Run(const std::string& script) {
        std::string text = UnrollLoops(script);
        for (size_t at; (at = text.find("$(dirname \"$0\")")) != std::string::npos;)
            text.replace(at, 15, Folder(self_));
        const std::vector<std::string> statements = Statements(text);
        Block(statements, 0, statements.size());
    }

  private:
    // The statement's text without its leading keyword (do, then, else), or "" if it has none.
    static bool StartsWith(const std::string& statement, const std::string& keyword,
                           std::string* rest = nullptr) {
        const size_t begin = statement.find_first_not_of(" \t");
        if (begin == std::string::npos || statement.compare(begin, keyword.size(), keyword) != 0)
            return false;
        const size_t after = begin + keyword.size();
        if (after < statement.size() && statement[after] != ' ') return false;
        if (rest != nullptr) *rest = after < statement.size() ? statement.substr(after + 1) : "";
        return true;
    }

    // The index of the statement that closes the block opened at from (by done or fi).
    static size_t Closing(const std::vector<std::string>& statements, size_t from,
                          const std::string& opener, const std::string& closer) {
        int depth = 0;
        for (size_t i = from; i < statements.size(); ++i) {
            if (StartsWith(statements[i], opener)) ++depth;
            if (StartsWith(statements[i], closer) && --depth == 0) return i;
        }
        Fail("no " + closer);
    }

    // Runs statements [begin, end) with for and if blocks; "do X" and "then X" run X.
    void Block(std::vector<std::string> statements, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            std::string rest;
            if (StartsWith(statements[i], "for", &rest)) {
                const size_t done = Closing(statements, i, "for", "done");
                std::vector<std::string> body(statements.begin() + i + 1,
                                              statements.begin() + done);
                if (body.empty() || !StartsWith(body[0], "do", &body[0])) Fail("for without do");
                const std::string name = Words(rest, self_).at(0);
                for (const std::string& argument : gArguments) {
                    gVariables[name] = argument;
                    Block(body, 0, body.size());
                }
                i = done;
            } else if (StartsWith(statements[i], "if", &rest)) {
                const size_t fi = Closing(statements, i, "if", "fi");
                const std::vector<std::string> test = Words(rest, self_);
                if (test.size() != 5 || test[0] != "[" || test[2] != "=" || test[4] != "]")
                    Fail("if " + rest);
                std::vector<std::string> then, otherwise;
                std::vector<std::string>* branch = &then;
                for (size_t j = i + 1; j < fi; ++j) {
                    std::string part = statements[j];
                    if (StartsWith(part, "then", &part)) {
                        branch = &then;
                    } else if (StartsWith(part, "else", &part)) {
                        branch = &otherwise;
                    }
                    branch->push_back(part);
                }
                const std::vector<std::string>& taken = test[1] == test[3] ? then : otherwise;
                Block(taken, 0, taken.size());
                i = fi;
            } else if (!StartsWith(statements[i], "done") && !StartsWith(statements[i], "fi")) {
                Statement(statements[i]);
            }
        }
    }

    void Statement(const std::string& statement) {
        const size_t bar = statement.find(" | ");
        std::vector<std::string> words = Words(statement.substr(0, bar), self_);
        if (words.empty()) return;
        if (words.size() == 1 && words[0].find('=') != std::string::npos &&
            std::isalpha(words[0][0])) {
            const size_t equals = words[0].find('=');
            gVariables[words[0].substr(0, equals)] = words[0].substr(equals + 1);
            return;
        }
        if (words[0] == "exec") words.erase(words.begin());
        if (words.back() == "&") {
            if (words.size() != 3 || words[0] != "sleep") Fail(statement);
            SleepInBackground(self_, words[1], background_);
            return;
        }
        if (words.size() == 1 && words[0] == "wait") {
            for (HANDLE child : background_) WaitForSingleObject(child, INFINITE);
            return;
        }
        std::vector<std::string> filter;
        if (bar != std::string::npos) {
            filter = Words(statement.substr(bar + 3), self_);
            words.insert(words.end(), filter.begin() + std::min<size_t>(3, filter.size()),
                         filter.end());  // the filter's redirection is the whole pipe's
            filter.resize(std::min<size_t>(3, filter.size()));
            if (filter.size() != 3 || filter[0] != "tr" || Escapes(filter[1]).size() != 1 ||
                Escapes(filter[2]).size() != 1)
                Fail(statement);
        }
        HANDLE file = INVALID_HANDLE_VALUE;
        Sink sink = Redirect(words, file);
        if (!filter.empty()) {
            const char from = Escapes(filter[1])[0], to = Escapes(filter[2])[0];
            sink = [next = sink, from, to](const char* data, size_t size) {
                std::string mapped(data, size);
                for (char& c : mapped)
                    if (c == from) c = to;
                if (next) next(mapped.data(), mapped.size());
            };
        }
        Command(words, sink);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }

    // Takes the redirections out of words; an empty sink discards.
    Sink Redirect(std::vector<std::string>& words, HANDLE& file) {
        Sink sink = HandleSink(GetStdHandle(STD_OUTPUT_HANDLE));
        std::vector<std::string> kept;
        for (size_t i = 0; i < words.size(); ++i) {
            std::string word = words[i];
            if (word == ">&2") {
                sink = HandleSink(GetStdHandle(STD_ERROR_HANDLE));
            } else if (word.rfind('>', 0) == 0) {
                const bool append = word.rfind(">>", 0) == 0;
                std::string target = word.substr(append ? 2 : 1);
                if (target.empty() && i + 1 < words.size()) target = words[++i];
                if (target == "/dev/null") {
                    sink = nullptr;
                    continue;
                }
                file = CreateFileA(target.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
                if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + target);
                sink = HandleSink(file);
            } else {
                kept.push_back(word);
            }
        }
        words = kept;
        return sink;
    }

    void Command(const std::vector<std::string>& words, const Sink& sink) {
        const std::string& name = words[0];
        auto put = [&](const std::string& text) {
            if (sink) sink(text.data(), text.size());
        };
        if (name == "exit") {
            ExitProcess(words.size() > 1 ? static_cast<UINT>(std::stoi(words[1])) : 0);
        } else if (name == "cat" && words.size() == 1) {
            ReadInput(SIZE_MAX, sink);
        } else if (name == "head" && words.size() >= 3 && words[1] == "-c") {
            const size_t count = std::stoull(words[2]);
            if (words.size() == 3) {
                ReadInput(count, sink);
            } else if (words[3] == "/dev/zero") {
                const std::string zeros(65536, '\0');
                for (size_t left = count; left > 0;) {
                    const size_t piece = std::min(left, zeros.size());
                    if (sink) sink(zeros.data(), piece);
                    left -= piece;
                }
            } else {
                Fail("head of " + words[3]);
            }
        } else if (name == "echo") {
            std::string line;
            for (size_t i = 1; i < words.size(); ++i) line += (i > 1 ? " " : "") + words[i];
            put(line + "\n");
        } else if (name == "printf" && words.size() == 2) {
            put(Escapes(words[1]));
        } else if (name == "sleep" && words.size() == 2) {
            Sleep(static_cast<DWORD>(std::stod(words[1]) * 1000));
        } else if (name == "kill" && words.size() == 3 && words[1] == "-SEGV" &&
                   words[2] == std::to_string(GetCurrentProcessId())) {
            Crash();
        } else {
            Fail(name);
        }
    }

    std::string self_;
    std::vector<HANDLE> background_;
};

std::string ReadScript(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Fail("no script " + path);
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kSleepOption) == 0) {
        Sleep(static_cast<DWORD>(std::atof(argv[2]) * 1000));
        return 0;
    }
    for (int i = 1; i < argc; ++i) gArguments.push_back(argv[i]);
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, length);
    const size_t dot = path.rfind('.');
    Shell shell(path);
    shell.Run(ReadScript(path.substr(0, dot) + ".sh"));
    return 0;
}
