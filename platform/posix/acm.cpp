/*
 * Decodes G.711 bytes to PCM by table lookup, behind the codec stream calls. Two 256-entry tables
 * are computed at compile time; opening a stream checks the format pair and picks one of them. A
 * header must be prepared before it is converted, and its status bits carry that state, since the
 * stream itself keeps no record of headers. Conversion changes only the header and the caller's
 * output buffer.
 */
#include "platform/acm.h"

#include <algorithm>
#include <array>

#include "platform/wave_format.h"

namespace platform {
namespace {

// G.711 expansion to 16-bit linear values, as in the ITU reference decoder: sign bit 0x80,
// three exponent bits, four mantissa bits.
constexpr int16_t ExpandALaw(uint8_t code) {
    code ^= 0x55;  // even bits are inverted on the line
    const int exponent = (code & 0x70) >> 4;
    int magnitude = (code & 0x0F) << 4;
    // The 8 puts the value in the middle of its step, and 0x100 is the implied leading bit that
    // exponent 0 lacks. 0xAA becomes 0xFF after the inversion: 240 + 264 = 504, shifted by 6 gives
    // 32256. 0xD5 becomes 0x80 and gives 8.
    magnitude += exponent == 0 ? 8 : 0x108;
    if (exponent > 1) magnitude <<= exponent - 1;
    // A set sign bit means positive here, the reverse of the test in ExpandMuLaw after its
    // inversion.
    return static_cast<int16_t>((code & 0x80) ? magnitude : -magnitude);
}

constexpr int16_t ExpandMuLaw(uint8_t code) {
    constexpr int kBias = 0x84;
    code = static_cast<uint8_t>(~code);
    // The bias is added before the shift and taken off after it, so 0xFF inverts to 0 and gives
    // 132 - 132 = 0. 0x00 inverts to 0xFF: (120 + 132) << 7 = 32256, and the result is 132 - 32256
    // = -32124.
    const int magnitude = (((code & 0x0F) << 3) + kBias) << ((code & 0x70) >> 4);
    return static_cast<int16_t>((code & 0x80) ? kBias - magnitude : magnitude - kBias);
}

// One entry for each byte value, so a lookup by source byte needs no range check.
template <int16_t (*Expand)(uint8_t)>
constexpr std::array<int16_t, 256> ExpansionTable() {
    std::array<int16_t, 256> table{};
    for (int code = 0; code < 256; ++code) table[code] = Expand(static_cast<uint8_t>(code));
    return table;
}

constexpr std::array<int16_t, 256> kALaw = ExpansionTable<ExpandALaw>();
constexpr std::array<int16_t, 256> kMuLaw = ExpansionTable<ExpandMuLaw>();

// One byte per sample makes the block size equal the channel count. At least one channel is
// required, as Convert divides by it.
bool IsG711Source(const WaveFormatRecord& f) {
    return (f.wFormatTag == kWaveTagALaw || f.wFormatTag == kWaveTagMuLaw) &&
           f.wBitsPerSample == 8 && f.nChannels >= 1 && f.nBlockAlign == f.nChannels &&
           f.nSamplesPerSec > 0;
}

// Rate and channels must match because nothing here resamples or mixes; 16-bit stereo needs a
// block of 2 * 16 / 8 = 4.
bool IsPcmTargetFor(const WaveFormatRecord& f, const WaveFormatRecord& source) {
    return f.wFormatTag == kWaveTagPcm && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nChannels == source.nChannels && f.nSamplesPerSec == source.nSamplesPerSec &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

}  // namespace

class AcmStream {
  public:
    // The table is kept by reference and must outlive the stream, as the namespace constants do.
    AcmStream(const std::array<int16_t, 256>& table, uint16_t channels, uint16_t outputBytes)
        : table_(table), channels_(channels), outputBytes_(outputBytes) {}

    // Computed in 64 bits so that AcmStreamSize can see a result too large for its 32-bit output.
    uint64_t OutputBytes(uint64_t sourceBytes) const { return sourceBytes * outputBytes_; }

    // Decodes the samples that fit in both buffers; whole frames only when blockAlign is set.
    void Convert(AcmStreamHeader& header, bool blockAlign) const {
        // With 5 source bytes, 7 destination bytes and 16-bit output, min(5, 3) gives 3 samples.
        // Block alignment in stereo cuts that to 2, so 2 bytes are used and 4 written.
        uint32_t samples = std::min(header.cbSrcLength, header.cbDstLength / outputBytes_);
        if (blockAlign) samples -= samples % channels_;
        for (uint32_t i = 0; i < samples; ++i)
            Store(header.pbDst + i * outputBytes_, table_[header.pbSrc[i]]);
        header.cbSrcLengthUsed = samples;
        header.cbDstLengthUsed = samples * outputBytes_;
    }

  private:
    // 8-bit PCM keeps the high byte, unsigned, as every narrowing in the chain does.
    void Store(uint8_t* out, int16_t value) const {
        if (outputBytes_ == 1) {
            // Maps -32768 to 0, 0 to 128 and 32256 to 254.
            out[0] = static_cast<uint8_t>((value >> 8) + 128);
        } else {
            // Low byte first, whatever the byte order of the machine.
            out[0] = static_cast<uint8_t>(value);
            out[1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
        }
    }

    const std::array<int16_t, 256>& table_;
    uint16_t channels_;
    uint16_t outputBytes_;
};

AcmResult AcmStreamOpen(AcmStream** stream, const WaveFormatRecord* source,
                        const WaveFormatRecord* target, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidParam;
    *stream = nullptr;
    if (source == nullptr || target == nullptr) return kAcmInvalidParam;
    if ((flags & ~kAcmOpenNonRealtime) != 0) return kAcmInvalidFlag;
    if (!IsG711Source(*source) || !IsPcmTargetFor(*target, *source)) return kAcmNotPossible;
    const auto& table = source->wFormatTag == kWaveTagALaw ? kALaw : kMuLaw;
    *stream = new AcmStream(table, source->nChannels, target->wBitsPerSample / 8);
    return kAcmNoError;
}

AcmResult AcmStreamSize(AcmStream* stream, uint32_t sourceBytes, uint32_t* destinationBytes,
                        uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (destinationBytes == nullptr) return kAcmInvalidParam;
    if (flags != kAcmSizeSource) return kAcmInvalidFlag;
    const uint64_t bytes = stream->OutputBytes(sourceBytes);
    // For 16-bit output, 0x80000000 source bytes would need 2^32 bytes, one more than the result
    // can hold.
    if (bytes > UINT32_MAX) return kAcmInvalidParam;
    *destinationBytes = static_cast<uint32_t>(bytes);
    return kAcmNoError;
}

AcmResult AcmStreamPrepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr || header->cbStruct != sizeof(AcmStreamHeader)) return kAcmInvalidParam;
    if (flags != 0) return kAcmInvalidFlag;
    if (header->pbSrc == nullptr || header->pbDst == nullptr) return kAcmInvalidParam;
    if (header->fdwStatus & kAcmHeaderPrepared) return kAcmBusy;
    // Assigning, not or-ing, also clears a done bit left from an earlier use.
    header->fdwStatus = kAcmHeaderPrepared;
    return kAcmNoError;
}

AcmResult AcmStreamConvert(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    constexpr uint32_t kKnown = kAcmConvertBlockAlign | kAcmConvertStart | kAcmConvertEnd;
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr || header->cbStruct != sizeof(AcmStreamHeader)) return kAcmInvalidParam;
    if ((flags & ~kKnown) != 0) return kAcmInvalidFlag;
    // Convert does not test the buffer pointers; the prepared bit stands for the null checks made
    // when preparing.
    if (!(header->fdwStatus & kAcmHeaderPrepared)) return kAcmUnprepared;
    // G.711 has no state between samples: start and end need no work of their own.
    stream->Convert(*header, (flags & kAcmConvertBlockAlign) != 0);
    // The prepared bit stays set, so the same header can be converted again.
    header->fdwStatus |= kAcmHeaderDone;
    return kAcmNoError;
}

AcmResult AcmStreamUnprepareHeader(AcmStream* stream, AcmStreamHeader* header, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (header == nullptr || header->cbStruct != sizeof(AcmStreamHeader)) return kAcmInvalidParam;
    if (flags != 0) return kAcmInvalidFlag;
    if (!(header->fdwStatus & kAcmHeaderPrepared)) return kAcmUnprepared;
    // The done bit survives until the header is prepared again.
    header->fdwStatus &= ~kAcmHeaderPrepared;
    return kAcmNoError;
}

AcmResult AcmStreamClose(AcmStream* stream, uint32_t flags) {
    if (stream == nullptr) return kAcmInvalidHandle;
    if (flags != 0) return kAcmInvalidFlag;
    delete stream;
    return kAcmNoError;
}

}  // namespace platform
