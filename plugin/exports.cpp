// The nine exports. Each checks its handle first and keeps every exception inside the library.
#include "plugin/exports.h"

#include <new>

#include "plugin/encoder.h"

namespace {

clEncoder* AsEncoder(void* handle) {
    return static_cast<clEncoder*>(handle);
}

// Runs body, turning any exception into the export's failure result.
template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace

ENC_EXPORT void* ENC_Create(const EncCreateRecord* record) {
    return Guarded<void*>(nullptr, [&]() -> void* {
        const EncCreateRecord none{0, 0, 0};
        return new clEncoder(record != nullptr ? *record : none);
    });
}

ENC_EXPORT int32_t ENC_Destroy(void* encoder) {
    if (encoder == nullptr) return 1;
    delete AsEncoder(encoder);
    return 1;
}

ENC_EXPORT int32_t ENC_Set(void* encoder, const char16_t* key, EncValueRecord* value) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(0, [&] { return AsEncoder(encoder)->Set(key, value); });
}

ENC_EXPORT int32_t ENC_Get(void* encoder, const char16_t* key, EncValueRecord* value) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(0, [&] { return AsEncoder(encoder)->Get(key, value); });
}

ENC_EXPORT uint64_t ENC_ShowConfigBit(void* encoder, uint64_t parentWindow, int32_t x, int32_t y,
                                      const char16_t* settings) {
    if (encoder == nullptr) return 0;
    return Guarded<uint64_t>(
        0, [&] { return AsEncoder(encoder)->ShowConfigBit(parentWindow, x, y, settings); });
}

ENC_EXPORT const char16_t* ENC_RemoveConfigBit(void* encoder, int64_t mode) {
    if (encoder == nullptr) return nullptr;
    return Guarded<const char16_t*>(nullptr,
                                    [&] { return AsEncoder(encoder)->RemoveConfigBit(mode); });
}

ENC_EXPORT int32_t ENC_BeginConversion(void* encoder, EncBeginRecord* begin) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(0, [&] { return AsEncoder(encoder)->BeginConversion(begin); });
}

ENC_EXPORT int32_t ENC_EncodeBlock(void* encoder, EncBlockRecord* block) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(0, [&] { return AsEncoder(encoder)->EncodeBlock(block); });
}

ENC_EXPORT int32_t ENC_EndConversion(void* encoder, uint64_t, int32_t* result) {
    if (encoder == nullptr) return 0;
    return Guarded<int32_t>(0, [&] { return AsEncoder(encoder)->EndConversion(result); });
}
