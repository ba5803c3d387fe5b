#pragma once
// Host format records as a host fills them for plain sample layouts.
#include <cstdint>
#include <cstring>

#include "audio/wave_format.h"
#include "plugin/exports.h"

inline HostFormatRecord PcmFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormatRecord record{tag, channels, rate, 0, 0, bits, 0};
    record.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    record.nAvgBytesPerSec = record.nBlockAlign * rate;
    HostFormatRecord host{};
    std::memcpy(host.bytes, &record, sizeof record);
    return host;
}
