#pragma once

// The wave-format record that travels with every block of audio, and its holder.
//
// Conventions: the records are little-endian and packed exactly as Windows lays out WAVEFORMATEX
// and WAVEFORMATEXTENSIBLE, because the host hands them over byte for byte. A record is 18 bytes
// followed by cbSize extra bytes. Counts are in bytes unless a name says otherwise.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"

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
inline constexpr std::uint16_t kWaveTagExtensible = 0xFFFE;
// Extensible bytes after the plain record: valid bits, channel mask and sub-format.
inline constexpr std::uint16_t kWaveExtensibleExtraBytes = 22;

// The standard sub-format GUID {TTTTTTTT-0000-0010-8000-00AA00389B71} of a plain tag.
WaveGuid StandardSubFormat(std::uint16_t tag);

// Holds one record by value (deep copies) and keeps its derived fields consistent.
class clWaveFormat {
  public:
    enum class SampleType { Pcm, Float };

    clWaveFormat();  // an all-zero record
    clWaveFormat(const clWaveFormat& other);
    clWaveFormat& operator=(const clWaveFormat& other);
    ~clWaveFormat();

    // Copies the record and its cbSize extra bytes; PCM and float records get their block
    // alignment and byte rate recomputed, and neither may end up 0 (later stages divide by them).
    void Set(const WaveFormatRecord& record);
    // As Set, for a record that may not be trusted to hold its cbSize extra bytes: false, and no
    // change, when fewer than 18 + cbSize bytes are available.
    bool SetFromBytes(const void* bytes, std::size_t availableBytes);

    const WaveFormatRecord& Record() const { return *current_; }
    // 18 + cbSize: the bytes to hand to anyone who wants the whole record.
    std::size_t RecordBytes() const { return sizeof(WaveFormatRecord) + current_->cbSize; }
    bool IsExtensible() const;
    // Null unless IsExtensible().
    const WaveFormatExtensibleRecord* Extensible() const;

    std::uint16_t EffectiveTag() const;
    void SetChannels(std::uint16_t channels);
    void SetBits(std::uint16_t bits);
    void SetRate(std::uint32_t samplesPerSecond);
    void SetSampleType(SampleType type);
    bool ToPlain();
    WideString Describe() const;

  private:
    void CopyRecord(const WaveFormatRecord& record);
    WaveFormatRecord& Fields() { return *current_; }
    WaveFormatExtensibleRecord* MutableExtensible();
    void RecomputeDerived();

    WaveFormatRecord inline_{};
    std::unique_ptr<std::uint8_t[]> block_;  // 18 + cbSize bytes while cbSize is not 0
    WaveFormatRecord* current_ = &inline_;
};
