#include "plugin/encoder.h"

clEncoder::clEncoder(const EncCreateRecord& record)
    : logs_{record.errorLog, record.traceLog}, reservedWord_(record.reserved) {}

clEncoder::~clEncoder() = default;

int32_t clEncoder::Set(const char16_t* key, const EncValueRecord* value) {
    Trace(key, logs_, u"clEncoder::Set");
    if (key != nullptr && WideString(key).Equals(u"Priority") && value != nullptr) {
        priority_.Assign(value->text);
    }
    return 0;
}

uint64_t clEncoder::ShowConfigBit(uint64_t, int32_t, int32_t, const char16_t*) {
    // The panel has no window toolkit to live in yet: report that it cannot be created.
    TraceEntry(logs_, u"clEncoder::ShowConfigBit");
    TraceExit(logs_, u"clEncoder::ShowConfigBit");
    return 0;
}

const char16_t* clEncoder::RemoveConfigBit(int64_t mode) {
    const bool traced = mode != -123;
    if (traced) TraceEntry(logs_, u"clEncoder::RemoveConfigBit");
    panelSettings_.Clear();
    if (traced) TraceExit(logs_, u"clEncoder::RemoveConfigBit");
    return panelSettings_.Text();
}
