#pragma once

// The sample layouts the conversion stages understand and a view that reads and writes them.
//
// Conventions: samples are little-endian and interleaved; sample i belongs to channel
// i mod channels and lies at byte i * SampleBytes(kind). Two paths exist: the integer path works
// with left-justified signed 32-bit values and narrows by truncation; the normalised path works
// with doubles of full scale +-1, rounds halves away from zero and clips at the integer limits.

#include <cstddef>
#include <cstdint>

#include "audio/audio_buffer.h"
#include "audio/wave_format.h"

enum class SampleKind {
    Int16,
    Int24,  // packed in three bytes
    UInt8,  // unsigned, silence at 128
    Int32,
    Float32,
    Float64,
    None,  // no layout: reads as silence, writes nothing
};

// From the effective tag and the container width.
SampleKind SampleKindOf(const clWaveFormat& format);
// Bytes one sample occupies; 0 for None.
std::size_t SampleBytes(SampleKind kind);

// Reads and writes samples of a block it does not own. The bytes must hold every sample index
// used; the view checks nothing, because it sits in the innermost loops.
class clSampleAccessor {
  public:
    clSampleAccessor(const clWaveFormat& format, std::uint8_t* data);
    explicit clSampleAccessor(clAudioBuffer& buffer);

    SampleKind Kind() const { return kind_; }
    std::uint16_t Channels() const { return channels_; }

    std::int32_t ReadInt32(std::size_t index) const;
    void WriteInt32(std::size_t index, std::int32_t value) const;
    double ReadNormalized(std::size_t index) const;
    void WriteNormalized(std::size_t index, double value) const;

  private:
    std::uint8_t* At(std::size_t index) const { return data_ + index * bytes_; }

    std::uint8_t* data_;
    std::uint16_t channels_;
    SampleKind kind_;
    std::size_t bytes_;
};
