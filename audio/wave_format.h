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

    // Copies a record and its cbSize extra bytes from availableBytes bytes; PCM and float records
    // get their block alignment and byte rate recomputed, and neither may end up 0 (later stages
    // divide by them). False, and no change, when the extra bytes would lie beyond the bytes
    // given. Given the record this object holds, it changes nothing.
    bool SetFromBytes(const void* bytes, std::size_t availableBytes);
    // The same for a record object, which holds its own fields and nothing after them: a plain
    // record with cbSize 0, an extensible one with cbSize up to 22.
    bool Set(const WaveFormatRecord& record);
    bool Set(const WaveFormatExtensibleRecord& record);

    const WaveFormatRecord& Record() const { return *current_; }
    // 18 + cbSize: the bytes to hand to anyone who wants the whole record.
    std::size_t RecordBytes() const { return sizeof(WaveFormatRecord) + current_->cbSize; }
    bool IsExtensible() const;
    // Null unless IsExtensible().
    const WaveFormatExtensibleRecord* Extensible() const;

    std::uint16_t EffectiveTag() const;
    // Integer PCM or IEEE float, by the effective tag: what has samples rather than codes.
    bool IsPcmOrFloat() const;
    // Whether the samples can be brought to bits bits: a width they have, an integer width of
    // PCM or float, or 64 bits of float.
    bool CanChangeWidthTo(std::uint16_t bits) const;
    // Bytes of one sample's container, at least 1 so that counts can be divided by it.
    std::uint32_t BytesPerSample() const;
    void SetChannels(std::uint16_t channels);
    void SetBits(std::uint16_t bits);
    void SetRate(std::uint32_t samplesPerSecond);
    void SetSampleType(SampleType type);
    bool ToPlain();
    WideString Describe() const;

  private:
    // bytes holds the whole record, 18 + its cbSize bytes.
    void CopyRecord(const void* bytes);
    WaveFormatRecord& Fields() { return *current_; }
    WaveFormatExtensibleRecord* MutableExtensible();
    void RecomputeDerived();

    WaveFormatRecord inline_{};
    std::unique_ptr<std::uint8_t[]> block_;  // 18 + cbSize bytes while cbSize is not 0
    WaveFormatRecord* current_ = &inline_;
};
