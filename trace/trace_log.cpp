/*
 * Builds each trace line from shared indentation, marker and optional name, then writes it in one
 * platform call. Trace holds the lock across both the state changes and the write, so indentation
 * matches the order of lines. The state advances even without a valid log handle.
 */
#include "trace/trace_log.h"

#include <mutex>

#include "platform/file.h"

namespace {

struct TraceState {
    std::mutex lock;
    WideString indentation;
    bool lineEnded = false;
};

// Constructed when the library is loaded and released when it is unloaded.
TraceState traceState;

// Without endLine the name is dropped too, not kept for the call that ends the line.
WideString FinishLine(const char16_t* text, const char16_t* name, bool endLine) {
    WideString line(text);
    if (!endLine) return line;
    if (name != nullptr) {
        line.Append(u"  [");
        line.Append(name);
        line.Append(u"]");
    }
    line.Append(u"\r\n");
    return line;
}

void WriteLine(uint64_t log, const WideString& line) {
    const platform::NativeHandle handle = platform::HandleFromLogWord(log);
    if (!platform::IsValidHandle(handle)) return;
    // char16_t is little-endian in memory on every target we build for, so the bytes are UTF-16LE.
    platform::WriteHandle(handle, line.Text(),
                          static_cast<size_t>(line.Length()) * sizeof(char16_t));
}

bool BeginsWith(const char16_t* text, const char16_t* prefix) {
    return WideString(text).StartsWith(prefix);
}

}  // namespace

void Trace(const char16_t* marker, const LogHandles& logs, const char16_t* name, bool endLine,
           const char16_t* leading) {
    if (marker == nullptr) marker = u"";
    std::lock_guard<std::mutex> hold(traceState.lock);
    if (BeginsWith(marker, kExitMarker)) traceState.indentation.DropRight(2);
    // Indentation goes only at the start of a line: "a" without endLine, then "b", gives "ab" and
    // one CR LF. A leading text replaces it, even in mid-line.
    WideString line(leading != nullptr     ? WideString(leading)
                    : traceState.lineEnded ? traceState.indentation
                                           : WideString());
    line.Append(marker);
    WriteLine(logs.traceLog, FinishLine(line.Text(), name, endLine));
    if (BeginsWith(marker, kEntryMarker)) traceState.indentation.Append(u"  ");
    traceState.lineEnded = endLine;
}

void ReportError(const char16_t* message, const LogHandles& logs, const char16_t* name) {
    // Trace has released the lock before the error log is written, so concurrent errors may be
    // ordered differently in the two logs.
    Trace(message, logs, name, true, u"*** Error: ");
    WriteLine(logs.errorLog, FinishLine(message != nullptr ? message : u"", name, true));
}

WideString TraceIndentation() {
    std::lock_guard<std::mutex> hold(traceState.lock);
    return traceState.indentation;
}
