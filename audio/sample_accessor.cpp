/*
 * Decodes and encodes single samples of raw interleaved audio bytes. The layout is picked from the
 * wave format once, at construction; a read or write then finds its byte position with At,
 * branches on the kind and goes through the byte-wise Load and Store helpers. One pair of methods
 * exchanges left-justified 32-bit integers, the other normalised doubles, so a conversion reads
 * through one view and writes through another. A view's own fields do not change between calls.
 */
#include "audio/sample_accessor.h"

#include <bit>
#include <cmath>

namespace {

// Little-endian loads and stores, independent of the machine's byte order.
std::uint32_t Load(const std::uint8_t* p, int bytes) {
    std::uint32_t value = 0;
    // Starts at the most significant byte: the bytes 34 12 (hex) give 0x12, then 0x1234. At most 4
    // bytes fit, and the unread upper bits stay 0, so callers restore the sign themselves.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

void Store(std::uint8_t* p, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8) p[i] = static_cast<std::uint8_t>(value);
}

float LoadFloat(const std::uint8_t* p) {
    return std::bit_cast<float>(Load(p, 4));
}

double LoadDouble(const std::uint8_t* p) {
    // The high half is widened to 64 bits first, because shifting a 32-bit value by 32 is
    // undefined.
    return std::bit_cast<double>(std::uint64_t{Load(p + 4, 4)} << 32 | Load(p, 4));
}

void StoreFloat(std::uint8_t* p, float value) {
    Store(p, std::bit_cast<std::uint32_t>(value), 4);
}

void StoreDouble(std::uint8_t* p, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Store(p, static_cast<std::uint32_t>(bits), 4);
    Store(p + 4, static_cast<std::uint32_t>(bits >> 32), 4);
}

std::int32_t SignExtend24(std::uint32_t value) {
    // Needs the upper eight bits clear, as Load(p, 3) leaves them. Flipping the sign bit and
    // subtracting its weight turns 0xFFFFFF into 0x7FFFFF - 0x800000 = -1 and leaves 0x7FFFFF as
    // it was.
    return static_cast<std::int32_t>(value ^ 0x800000u) - 0x800000;
}

// Truncates toward zero and clamps to low..high; NaN becomes 0. Clamping before the conversion
// keeps huge or infinite values defined.
std::int64_t TruncateClamped(double value, double low, double high) {
    // std::fmin returns its other argument when one is NaN, so without this test NaN would come
    // out as high.
    if (std::isnan(value)) return 0;
    return static_cast<std::int64_t>(std::fmax(low, std::fmin(high, std::trunc(value))));
}

constexpr double kFrom32 = 4.656612873077393e-10;  // 1 / 2^31

// Full scale of each integer kind on the normalised path.
double NormalScale(SampleKind kind) {
    switch (kind) {
        case SampleKind::Int16:
            return 32768.0;
        case SampleKind::Int24:
            return 8388608.0;
        case SampleKind::UInt8:
            return 128.0;
        case SampleKind::Int32:
            return 2147483648.0;
        default:
            return 1.0;
    }
}

}  // namespace

SampleKind SampleKindOf(const clWaveFormat& format) {
    const std::uint16_t bits = format.Record().wBitsPerSample;
    if (format.EffectiveTag() == kWaveTagFloat) {
        // A float container of another width has no layout: reading it as a single would
        // overrun the block.
        if (bits == 64) return SampleKind::Float64;
        return bits == 32 ? SampleKind::Float32 : SampleKind::None;
    }
    // From here only the width decides. A compressed tag with 16 bits also yields Int16, so a
    // caller that may meet one has to ask IsPcmOrFloat as well.
    switch (bits) {
        case 8:
            return SampleKind::UInt8;
        case 16:
            return SampleKind::Int16;
        case 24:
            return SampleKind::Int24;
        case 32:
            return SampleKind::Int32;
        default:
            return SampleKind::None;
    }
}

std::size_t SampleBytes(SampleKind kind) {
    switch (kind) {
        case SampleKind::UInt8:
            return 1;
        case SampleKind::Int16:
            return 2;
        case SampleKind::Int24:
            return 3;
        case SampleKind::Int32:
        case SampleKind::Float32:
            return 4;
        case SampleKind::Float64:
            return 8;
        case SampleKind::None:
            return 0;
    }
    return 0;
}

// Members are initialised in the order the class declares them; kind_ must stay ahead of bytes_,
// which is computed from it.
clSampleAccessor::clSampleAccessor(const clWaveFormat& format, std::uint8_t* data)
    : data_(data),
      channels_(format.Record().nChannels),
      kind_(SampleKindOf(format)),
      bytes_(SampleBytes(kind_)) {}

clSampleAccessor::clSampleAccessor(clAudioBuffer& buffer)
    : clSampleAccessor(buffer.Format(), buffer.Data()) {}

std::int32_t clSampleAccessor::ReadInt32(std::size_t index) const {
    const std::uint8_t* p = At(index);
    switch (kind_) {
        case SampleKind::Int16:
            return static_cast<std::int16_t>(Load(p, 2)) * 65536;
        case SampleKind::Int24:
            return SignExtend24(Load(p, 3)) * 256;
        case SampleKind::UInt8:
            return (p[0] - 128) * 16777216;
        case SampleKind::Int32:
            return static_cast<std::int32_t>(Load(p, 4));
        case SampleKind::Float32:
            // The product is a double, which holds both limits exactly. A sample of 1.0 gives
            // 2147483648, one too many for the type, and is clamped to 2147483647; -1.0 just fits.
            return static_cast<std::int32_t>(
                TruncateClamped(LoadFloat(p) * 2147483648.0, -2147483648.0, 2147483647.0));
        case SampleKind::Float64:
            return static_cast<std::int32_t>(
                TruncateClamped(LoadDouble(p) * 2147483648.0, -2147483648.0, 2147483647.0));
        case SampleKind::None:
            return 0;
    }
    return 0;
}

void clSampleAccessor::WriteInt32(std::size_t index, std::int32_t value) const {
    std::uint8_t* p = At(index);
    switch (kind_) {
        case SampleKind::Int16:
            // The shift rounds towards minus infinity, not towards zero: an input of -1 is stored
            // as -1, not 0.
            Store(p, static_cast<std::uint32_t>(value >> 16), 2);
            break;
        case SampleKind::Int24:
            Store(p, static_cast<std::uint32_t>(value >> 8), 3);
            break;
        case SampleKind::UInt8:
            p[0] = static_cast<std::uint8_t>((value >> 24) + 128);
            break;
        case SampleKind::Int32:
            Store(p, static_cast<std::uint32_t>(value), 4);
            break;
        case SampleKind::Float32:
            StoreFloat(p, static_cast<float>(value * kFrom32));
            break;
        case SampleKind::Float64:
            StoreDouble(p, value * kFrom32);
            break;
        case SampleKind::None:
            break;
    }
}

double clSampleAccessor::ReadNormalized(std::size_t index) const {
    const std::uint8_t* p = At(index);
    switch (kind_) {
        case SampleKind::Int16:
            return static_cast<std::int16_t>(Load(p, 2)) * 3.0517578125e-05;
        case SampleKind::Int24:
            return SignExtend24(Load(p, 3)) * 1.1920928955078125e-07;
        case SampleKind::UInt8:
            return (p[0] - 128) * 0.0078125;
        case SampleKind::Int32:
            return static_cast<std::int32_t>(Load(p, 4)) * kFrom32;
        case SampleKind::Float32:
            // Float samples are returned unclipped, so the result can lie beyond +-1 or be NaN;
            // WriteNormalized handles both when its target is an integer kind.
            return LoadFloat(p);
        case SampleKind::Float64:
            return LoadDouble(p);
        case SampleKind::None:
            return 0.0;
    }
    return 0.0;
}

void clSampleAccessor::WriteNormalized(std::size_t index, double value) const {
    std::uint8_t* p = At(index);
    if (kind_ == SampleKind::Float32) return StoreFloat(p, static_cast<float>(value));
    if (kind_ == SampleKind::Float64) return StoreDouble(p, value);
    if (kind_ == SampleKind::None) return;
    const double scale = NormalScale(kind_);
    // Moving half a step away from zero makes the later truncation round: a scaled 2.5 ends as 3
    // and -2.5 as -3. Zero takes the second branch, and its -0.5 truncates back to 0.
    const double scaled = value > 0 ? value * scale + 0.5 : value * scale - 0.5;
    // For Int16, 1.0 arrives as 32768.5 and is clamped to 32767, while -1.0 arrives as -32768.5
    // and truncates to -32768.
    const std::int64_t sample = TruncateClamped(scaled, -scale, scale - 1);
    switch (kind_) {
        case SampleKind::UInt8:
            p[0] = static_cast<std::uint8_t>(sample + 128);
            break;
        default:
            Store(p, static_cast<std::uint32_t>(sample), static_cast<int>(bytes_));
            break;
    }
}
