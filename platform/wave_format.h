#pragma once
// The operating system's own wave-format records, laid out byte for byte as Windows' WAVEFORMATEX
// and WAVEFORMATEXTENSIBLE, because the host hands them over as they are and the codec layer
// reads them. Little-endian and packed; a record is 18 bytes followed by cbSize extra bytes.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The plain record (Windows' WAVEFORMATEX layout).
struct WaveFormatRecord {
    std::uint16_t wFormatTag;       // 1 PCM, 3 IEEE float, 0xFFFE extensible, others compressed
    std::uint16_t nChannels;        // interleaved channels
    std::uint32_t nSamplesPerSec;   // Hz
    std::uint32_t nAvgBytesPerSec;  // bytes per second
    std::uint16_t nBlockAlign;      // bytes per frame
    std::uint16_t wBitsPerSample;   // container width of one sample
    std::uint16_t cbSize;           // extra bytes that follow this record
};

struct WaveGuid {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

// The extensible record (Windows' WAVEFORMATEXTENSIBLE layout); cbSize - 22 further bytes follow.
struct WaveFormatExtensibleRecord {
    WaveFormatRecord Format;
    std::uint16_t wValidBitsPerSample;  // significant bits within the container
    std::uint32_t dwChannelMask;        // speaker positions
    WaveGuid SubFormat;                 // names the actual format
};

#pragma pack(pop)

static_assert(sizeof(WaveFormatRecord) == 18);
static_assert(offsetof(WaveFormatRecord, nChannels) == 2);
static_assert(offsetof(WaveFormatRecord, nSamplesPerSec) == 4);
static_assert(offsetof(WaveFormatRecord, nAvgBytesPerSec) == 8);
static_assert(offsetof(WaveFormatRecord, nBlockAlign) == 12);
static_assert(offsetof(WaveFormatRecord, wBitsPerSample) == 14);
static_assert(offsetof(WaveFormatRecord, cbSize) == 16);
static_assert(sizeof(WaveGuid) == 16);
static_assert(sizeof(WaveFormatExtensibleRecord) == 40);
static_assert(offsetof(WaveFormatExtensibleRecord, wValidBitsPerSample) == 18);
static_assert(offsetof(WaveFormatExtensibleRecord, dwChannelMask) == 20);
static_assert(offsetof(WaveFormatExtensibleRecord, SubFormat) == 24);

inline constexpr std::uint16_t kWaveTagPcm = 1;
inline constexpr std::uint16_t kWaveTagFloat = 3;
inline constexpr std::uint16_t kWaveTagALaw = 6;
inline constexpr std::uint16_t kWaveTagMuLaw = 7;
inline constexpr std::uint16_t kWaveTagExtensible = 0xFFFE;
// Extensible bytes after the plain record: valid bits, channel mask and sub-format.
inline constexpr std::uint16_t kWaveExtensibleExtraBytes = 22;

// The standard sub-format GUID {TTTTTTTT-0000-0010-8000-00AA00389B71} of a plain tag.
constexpr WaveGuid StandardSubFormat(std::uint16_t tag) {
    return WaveGuid{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
