#pragma once
// The encoder object behind every export: one per conversion job.
#include <cstdint>

#include "audio/audio_converter.h"
#include "audio/wave_format.h"
#include "foundation/byte_buffer.h"
#include "foundation/wide_string.h"
#include "lame/encoder_process.h"
#include "plugin/exports.h"
#include "plugin/settings_panel.h"
#include "settings/settings_string.h"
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
    int32_t BeginConversion(EncBeginRecord* begin);
    int32_t EncodeBlock(EncBlockRecord* block);
    int32_t EndConversion(int32_t* result);

    const LogHandles& Logs() const { return logs_; }
    const WideString& Priority() const { return priority_; }

  private:
    // Begin's steps after the trace line: false when the conversion cannot start.
    bool StartConversion(EncBeginRecord& begin);
    // Ends a running encoder and chain, as a Begin that fails must leave nothing running.
    void StopConversion();
    void ChooseOutputFormat(const ParsedSettings& parsed);
    bool OutputName(const char16_t* path, WideString& name);
    void HandBackFormat(EncBeginRecord& begin);
    // opening, the input format, "' to '", the output format and "'".
    WideString ConversionError(const char16_t* opening) const;
    bool ConvertAndWrite(EncBlockRecord* block, bool last);

    LogHandles logs_;
    uint64_t reservedWord_ = 0;  // offset 8 of the create record, kept but never read
    WideString priority_;
    clWaveFormat inputFormat_;
    clWaveFormat outputFormat_;
    bool quality_ = false;
    clAudioConverter converter_;
    bool blockLost_ = false;  // a block of this conversion could not be converted
    EncoderProcess process_{logs_};
    bool memoryOutput_ = false;
    bool running_ = false;  // from a successful Begin to the last block or End
    ByteBuffer handBack_;
    HostFormatRecord hostFormat_{};
    WideString queryText_;
    SettingsPanel panel_;
    WideString panelSettings_;  // what the last RemoveConfigBit returned
};
