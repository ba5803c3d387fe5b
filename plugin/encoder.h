#pragma once
// The encoder object behind every export: one per conversion job.
#include <cstdint>

#include "audio/wave_format.h"
#include "foundation/byte_buffer.h"
#include "foundation/wide_string.h"
#include "plugin/exports.h"
#include "trace/trace_log.h"

class clEncoder {
public:
    explicit clEncoder(const EncCreateRecord& record);
    clEncoder(const clEncoder&) = delete;
    clEncoder& operator=(const clEncoder&) = delete;
    ~clEncoder();

    // Only "Priority" is stored; every key is traced and the result is always 0.
    int32_t Set(const char16_t* key, const EncValueRecord* value);
    // 1 when the key is answered.
    int32_t Get(const char16_t* key, EncValueRecord* value);
    uint64_t ShowConfigBit(uint64_t parentWindow, int32_t x, int32_t y, const char16_t* settings);
    const char16_t* RemoveConfigBit(int64_t mode);

    const LogHandles& Logs() const { return logs_; }
    const WideString& Priority() const { return priority_; }

private:
    LogHandles logs_;
    uint64_t reservedWord_ = 0;  // offset 8 of the create record, kept but never read
    WideString priority_;
    clWaveFormat inputFormat_;
    clWaveFormat outputFormat_;
    bool quality_ = false;
    bool memoryOutput_ = false;
    ByteBuffer handBack_;
    HostFormatRecord hostFormat_{};
    WideString queryText_;
    WideString panelSettings_;
};
