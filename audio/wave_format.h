#pragma once

// The wave-format record that travels with every block of audio, and its holder.
//
// Conventions: the records are the operating system's own (platform/wave_format.h). Counts are in
// bytes unless a name says otherwise.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"
#include "platform/wave_format.h"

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
