#pragma once
// Trace log and error log lines: UTF-16LE, no byte-order mark, each complete line ended by CR LF.
//
// The indentation and the "previous line ended" mark are process-wide and shared by every
// encoder, serialised by one lock: lines of encoders working at once interleave and share one
// indentation. An entry marker "->->" indents the following lines by two spaces, an exit marker
// "<-<-" takes two away before its own line is written.
#include <cstdint>

#include "foundation/wide_string.h"

inline constexpr char16_t kEntryMarker[] = u"->->";
inline constexpr char16_t kExitMarker[] = u"<-<-";

// The two log words of the host's create record: descriptors, 0 or all ones for "no log".
struct LogHandles {
    uint64_t errorLog = 0;
    uint64_t traceLog = 0;
};

// Writes marker (after the indentation, or after leading when given) to the trace log. With
// endLine the bracketed name, if any, and CR LF follow; without it the next call continues the
// line. A failing write is ignored.
void Trace(const char16_t* marker, const LogHandles& logs, const char16_t* name = nullptr,
           bool endLine = true, const char16_t* leading = nullptr);
inline void TraceEntry(const LogHandles& logs, const char16_t* name) {
    Trace(kEntryMarker, logs, name);
}
inline void TraceExit(const LogHandles& logs, const char16_t* name) {
    Trace(kExitMarker, logs, name);
}

// "*** Error: " message [name] to the trace log, and the line without that lead to the error log.
void ReportError(const char16_t* message, const LogHandles& logs, const char16_t* name = nullptr);

// The shared indentation, for diagnostics and tests.
WideString TraceIndentation();
