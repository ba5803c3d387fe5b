#pragma once
// The host contract: nine C functions and the records they exchange.
//
// Conventions:
//  - Records are host-owned memory with fixed little-endian layouts (checked below); pointers are
//    8 bytes. The plug-in reads only the fields documented and never keeps a record pointer
//    beyond the call.
//  - Text is NUL-terminated UTF-16 (char16_t). Keys are compared case-sensitively and in full.
//  - Sizes are in bytes, durations in milliseconds, rates in Hz.
//  - Results: 1 success, 0 failure; pointer results are null on failure. A null encoder handle
//    returns at once: 0 (null), except ENC_Destroy, which returns 1.
//  - Returned text pointers belong to the encoder: the "Extension" / "Copyright License" answer of
//    ENC_Get stays valid until the next text answer or ENC_Destroy, the ENC_RemoveConfigBit text
//    until the next ENC_RemoveConfigBit or ENC_Destroy, and the encoded bytes handed back by
//    ENC_EncodeBlock until the next ENC_EncodeBlock or ENC_Destroy.
//  - Log handles are file descriptors in 64-bit words; 0 and all ones mean "no log". The
//    plug-in never closes them.
//  - No exception and no signal crosses into the host: a failure is a result and an error line.
#include <cstddef>
#include <cstdint>

#define ENC_EXPORT extern "C" __attribute__((visibility("default")))

struct EncCreateRecord {
    uint64_t errorLog;  // error lines go here
    uint64_t reserved;  // copied, never read
    uint64_t traceLog;  // every trace line goes here
};
static_assert(sizeof(EncCreateRecord) == 24);
static_assert(offsetof(EncCreateRecord, traceLog) == 16);

struct EncValueRecord {
    uint64_t reserved;
    int64_t numberIn;      // "GetEstimatedFileSize": the duration in milliseconds
    int64_t numberOut;     // "GetEstimatedFileSize": the estimated size in bytes
    const char16_t* text;  // in: "Priority" value, estimate settings; out: answer texts
};
static_assert(sizeof(EncValueRecord) == 32);
static_assert(offsetof(EncValueRecord, numberIn) == 8);
static_assert(offsetof(EncValueRecord, numberOut) == 16);
static_assert(offsetof(EncValueRecord, text) == 24);

// A WAVEFORMATEX with its cbSize extra bytes at the start; the rest is the host's.
struct HostFormatRecord {
    uint8_t bytes[68];
};
static_assert(sizeof(HostFormatRecord) == 68);

struct EncBeginRecord {
    uint64_t reserved;
    const char16_t* outputPath;  // a file path, or "[memory]"
    const char16_t* settings;    // the settings string
    HostFormatRecord* format;    // the host's PCM format; memory output points it at the fed format
};
static_assert(sizeof(EncBeginRecord) == 32);
static_assert(offsetof(EncBeginRecord, outputPath) == 8);
static_assert(offsetof(EncBeginRecord, settings) == 16);
static_assert(offsetof(EncBeginRecord, format) == 24);

#pragma pack(push, 4)
struct EncBlockRecord {
    uint8_t* data;       // in: PCM bytes; out (memory output): encoded bytes or null
    uint32_t byteCount;  // in: PCM bytes; out (memory output): encoded bytes handed back
    uint16_t formatTag;  // out (memory output): the format fed to the encoder
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t cbSize;
    uint8_t reserved[58];
    uint32_t lastBlock;  // in: non-zero marks the last block
};
#pragma pack(pop)
static_assert(sizeof(EncBlockRecord) == 92);
static_assert(offsetof(EncBlockRecord, byteCount) == 8);
static_assert(offsetof(EncBlockRecord, formatTag) == 12);
static_assert(offsetof(EncBlockRecord, samplesPerSec) == 16);
static_assert(offsetof(EncBlockRecord, avgBytesPerSec) == 20);
static_assert(offsetof(EncBlockRecord, blockAlign) == 24);
static_assert(offsetof(EncBlockRecord, bitsPerSample) == 26);
static_assert(offsetof(EncBlockRecord, cbSize) == 28);
static_assert(offsetof(EncBlockRecord, lastBlock) == 88);

ENC_EXPORT void* ENC_Create(const EncCreateRecord* record);
ENC_EXPORT int32_t ENC_Destroy(void* encoder);
ENC_EXPORT int32_t ENC_Set(void* encoder, const char16_t* key, EncValueRecord* value);
ENC_EXPORT int32_t ENC_Get(void* encoder, const char16_t* key, EncValueRecord* value);
ENC_EXPORT uint64_t ENC_ShowConfigBit(void* encoder, uint64_t parentWindow, int32_t x, int32_t y,
                                      const char16_t* settings);
ENC_EXPORT const char16_t* ENC_RemoveConfigBit(void* encoder, int64_t mode);
ENC_EXPORT int32_t ENC_BeginConversion(void* encoder, EncBeginRecord* begin);
ENC_EXPORT int32_t ENC_EncodeBlock(void* encoder, EncBlockRecord* block);
ENC_EXPORT int32_t ENC_EndConversion(void* encoder, uint64_t unused, int32_t* result);
