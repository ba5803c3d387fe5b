// The nine exports. Each checks its handle first and keeps every exception inside the library,
// leaving an error line for what it caught.
#include "plugin/exports.h"

#include <exception>
#include <new>

#include "plugin/encoder.h"
#include "trace/trace_log.h"

namespace {

clEncoder* AsEncoder(void* handle) {
    return static_cast<clEncoder*>(handle);
}

// Room for the longest lead, "Exception in ENC_RemoveConfigBit: ", and a short reason: the whole
// trace line stays inside a text's inline room, so that even reporting a lack of memory needs
// no memory.
constexpr int kMessageUnits = 96;

class ContainedMessage {
  public:
    ContainedMessage& Add(const char16_t* text) {
        while (*text != 0 && used_ + 1 < kMessageUnits) units_[used_++] = *text++;
        units_[used_] = 0;
        return *this;
    }
    // An exception's reason is 8-bit text of unknown encoding: only its ASCII is kept as it is.
    ContainedMessage& AddNarrow(const char* text) {
        for (; *text != 0 && used_ + 1 < kMessageUnits; ++text) {
            const auto byte = static_cast<unsigned char>(*text);
            units_[used_++] = byte >= 0x20 && byte < 0x7F ? byte : u'?';
        }
        units_[used_] = 0;
        return *this;
    }
    const char16_t* Text() const { return units_; }

  private:
    char16_t units_[kMessageUnits] = {};
    int used_ = 0;
};

// Called only inside a catch block: names what is being handled. Never throws, whatever the
// exception or the logs.
void ReportContained(const LogHandles& logs, const char16_t* exportName) noexcept {
    ContainedMessage message;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        message.Add(u"Out of memory in ").Add(exportName);
    } catch (const std::exception& caught) {
        message.Add(u"Exception in ").Add(exportName).Add(u": ").AddNarrow(caught.what());
    } catch (...) {
        message.Add(u"Unknown exception in ").Add(exportName);
    }
    try {
        ReportError(message.Text(), logs);
    } catch (...) {
        // Nowhere is left to tell of it; the host still gets the export's failure result.
    }
}

// Runs body, turning any exception into the export's failure result and an error line in logs.
template <typename Result, typename Body>
Result Guarded(const LogHandles& logs, const char16_t* exportName, Result failure,
               Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        ReportContained(logs, exportName);
        return failure;
    }
}

template <typename Result, typename Body>
Result Guarded(void* encoder, const char16_t* exportName, Result failure, Body&& body) noexcept {
    return Guarded(AsEncoder(encoder)->Logs(), exportName, failure, body);
}

}  // namespace

ENC_EXPORT void* ENC_Create(const EncCreateRecord* record) {
    const EncCreateRecord none{0, 0, 0};
    const EncCreateRecord& given = record != nullptr ? *record : none;
    // No encoder yet: the logs the host named for it take the line.
    const LogHandles logs{given.errorLog, given.traceLog};
    return Guarded<void*>(logs, u"ENC_Create", nullptr,
                          [&]() -> void* { return new clEncoder(given); });
}

ENC_EXPORT int32_t ENC_Destroy(void* encoder) {
    if (encoder == nullptr) return 1;
    // Copied first: a destruction that fails half-way leaves no encoder to read them from.
    const LogHandles logs = AsEncoder(encoder)->Logs();
    return Guarded<int32_t>(logs, u"ENC_Destroy", 1, [&] {
        delete AsEncoder(encoder);
        return 1;
    });
}

ENC_EXPORT int32_t ENC_Set(void* encoder, const char16_t* key, EncValueRecord* value) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(encoder, u"ENC_Set", 0,
                            [&] { return AsEncoder(encoder)->Set(key, value); });
}

ENC_EXPORT int32_t ENC_Get(void* encoder, const char16_t* key, EncValueRecord* value) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(encoder, u"ENC_Get", 0,
                            [&] { return AsEncoder(encoder)->Get(key, value); });
}

ENC_EXPORT uint64_t ENC_ShowConfigBit(void* encoder, uint64_t parentWindow, int32_t x, int32_t y,
                                      const char16_t* settings) {
    if (encoder == nullptr) return 0;
    return Guarded<uint64_t>(encoder, u"ENC_ShowConfigBit", 0, [&] {
        return AsEncoder(encoder)->ShowConfigBit(parentWindow, x, y, settings);
    });
}

ENC_EXPORT const char16_t* ENC_RemoveConfigBit(void* encoder, int64_t mode) {
    if (encoder == nullptr) return nullptr;
    return Guarded<const char16_t*>(encoder, u"ENC_RemoveConfigBit", nullptr,
                                    [&] { return AsEncoder(encoder)->RemoveConfigBit(mode); });
}

ENC_EXPORT int32_t ENC_BeginConversion(void* encoder, EncBeginRecord* begin) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(encoder, u"ENC_BeginConversion", 0,
                            [&] { return AsEncoder(encoder)->BeginConversion(begin); });
}

ENC_EXPORT int32_t ENC_EncodeBlock(void* encoder, EncBlockRecord* block) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(encoder, u"ENC_EncodeBlock", 0,
                            [&] { return AsEncoder(encoder)->EncodeBlock(block); });
}

ENC_EXPORT int32_t ENC_EndConversion(void* encoder, uint64_t, int32_t* result) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(encoder, u"ENC_EndConversion", 0,
                            [&] { return AsEncoder(encoder)->EndConversion(result); });
}
