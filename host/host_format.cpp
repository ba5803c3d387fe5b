/*
 * Reads and writes the format record byte by byte, low byte first, with offsets below 18 for the
 * plain record and the rest for its extension. MakeLayout fills one from scratch, while
 * StoredRecord turns a WAV file's own chunk into one. PassThroughFormat starts from StoredRecord,
 * then uses EffectiveTag and WidthFits to decide whether the samples can be handed on undecoded.
 */
#include "host/host_format.h"

#include <cstring>

#include "host/wav_header.h"

namespace host {
namespace {

// Extension fields are addressed from here: valid bits at +0, speaker mask at +2, sub-format GUID
// at +6.
constexpr size_t kPlainBytes = 18;
constexpr size_t kExtensibleExtra = 22;
// The tail shared by every standard sub-format GUID (after its 4-byte format tag).
constexpr uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                   0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Keeps only the low 16 bits, in the byte order HostFormat::Word reads back on any machine.
void PutWord(HostFormat& format, size_t offset, uint32_t value) {
    format.record[offset] = static_cast<uint8_t>(value);
    format.record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLong(HostFormat& format, size_t offset, uint32_t value) {
    PutWord(format, offset, value & 0xFFFF);
    PutWord(format, offset + 2, value >> 16);
}

// The widths let through are whole bytes, so the later division by 8 in PassThroughFormat loses
// nothing.
bool WidthFits(uint16_t tag, uint16_t bits) {
    switch (tag) {
        case kFormatPcm:
            return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case kFormatFloat:
            return bits == 32 || bits == 64;
        case kFormatALaw:
        case kFormatMuLaw:
            return bits == 8;
        default:
            return false;
    }
}

// The format tag the samples really have: the sub-format's for the extensible form.
std::optional<uint16_t> EffectiveTag(const HostFormat& format) {
    if (format.FormatTag() != kFormatExtensible) return format.FormatTag();
    // A shorter extension does not hold the whole GUID, so nothing read from it below would count.
    if (format.ExtraBytes() < kExtensibleExtra) return std::nullopt;
    if (std::memcmp(&format.record[kPlainBytes + 10], kGuidTail, sizeof kGuidTail) != 0)
        return std::nullopt;
    // The GUID's tag takes 4 bytes; the upper two must be 0, or the 16-bit tag returned would be
    // half of a larger one.
    if (format.Word(kPlainBytes + 8) != 0) return std::nullopt;
    const uint16_t validBits = format.Word(kPlainBytes);
    // Fewer valid bits than the container holds are fine, such as 24 in 32; more would contradict
    // the record.
    if (validBits > format.BitsPerSample()) return std::nullopt;
    return format.SubFormatTag();
}

const char* KindName(uint16_t tag) {
    switch (tag) {
        case kFormatPcm:
            return "PCM";
        case kFormatFloat:
            return "float";
        case kFormatALaw:
            return "A-law";
        case kFormatMuLaw:
            return "mu-law";
        default:
            return "format";
    }
}

}  // namespace

// Checks neither the extra bytes nor the GUID tail, unlike EffectiveTag, so it suits descriptions
// rather than decisions.
uint16_t HostFormat::SubFormatTag() const {
    return FormatTag() == kFormatExtensible ? Word(kPlainBytes + 6) : FormatTag();
}

uint32_t HostFormat::ChannelMask() const {
    return FormatTag() == kFormatExtensible && ExtraBytes() >= kExtensibleExtra
               ? Long(kPlainBytes + 2)
               : 0;
}

std::string HostFormat::Describe() const {
    const uint16_t tag = SubFormatTag();
    std::string text = std::to_string(BitsPerSample()) + "-bit " + KindName(tag);
    // An unnamed tag is shown by number: tag 2 at 4 bits gives "4-bit format 2, 2 ch, 44100 Hz".
    if (tag != kFormatPcm && tag != kFormatFloat && tag != kFormatALaw && tag != kFormatMuLaw) {
        text += " " + std::to_string(tag);
    }
    if (FormatTag() == kFormatExtensible) text += " (extensible)";
    return text + ", " + std::to_string(Channels()) + " ch, " + std::to_string(SampleRate()) +
           " Hz";
}

// Each mask sets one bit per channel, so 0x33 names four speakers; 0 channels or more than 8 give
// 0.
uint32_t DefaultChannelMask(uint16_t channels) {
    switch (channels) {
        case 1:
            return 0x4;  // centre
        case 2:
            return 0x3;  // front left, right
        case 3:
            return 0x7;  // + centre
        case 4:
            return 0x33;  // front and back pairs
        case 5:
            return 0x37;  // + centre
        case 6:
            return 0x3F;  // 5.1
        case 7:
            return 0x70F;  // 6.1: back centre and side pair
        case 8:
            return 0x63F;  // 7.1
        default:
            return 0;  // no standard layout: leave the speakers unnamed
    }
}

HostFormat MakeLayout(SampleKind kind, uint16_t bits, uint16_t channels, uint32_t rate) {
    HostFormat format;
    const uint16_t tag = kind == SampleKind::Float ? kFormatFloat : kFormatPcm;
    // For 24 bits and 6 channels this is 3 * 6 = 18 bytes, which at 48000 Hz makes 864000 bytes
    // per second.
    const uint32_t blockAlign = static_cast<uint32_t>(bits / 8) * channels;
    // Beyond stereo only the extensible form says which speaker each channel feeds.
    PutWord(format, 0, channels > 2 ? kFormatExtensible : tag);
    PutWord(format, 2, channels);
    PutLong(format, 4, rate);
    PutLong(format, 8, blockAlign * rate);
    PutWord(format, 12, blockAlign);
    PutWord(format, 14, bits);
    if (channels > 2) {
        // The plain form skips this block and keeps cbSize 0 from the zeroed record.
        PutWord(format, 16, kExtensibleExtra);
        PutWord(format, kPlainBytes, bits);
        PutLong(format, kPlainBytes + 2, DefaultChannelMask(channels));
        PutWord(format, kPlainBytes + 6, tag);
        std::memcpy(&format.record[kPlainBytes + 10], kGuidTail, sizeof kGuidTail);
    }
    return format;
}

std::optional<std::string> ReadWavFormatChunk(std::istream& in) {
    const std::optional<WavHeader> header = ReadWavHeader(in);
    if (!header) return std::nullopt;
    return header->formatChunk;
}

std::optional<HostFormat> StoredRecord(const std::string& fmtChunk) {
    if (fmtChunk.size() < 16) return std::nullopt;
    HostFormat format;
    // A chunk longer than the record is cut here; whether the cut loses declared bytes is settled
    // below, once cbSize can be read.
    const size_t stored = std::min(fmtChunk.size(), kRecordBytes);
    std::memcpy(format.record.data(), fmtChunk.data(), stored);
    // A 16-byte chunk (the old PCMWAVEFORMAT) has no cbSize: it reads as 0.
    size_t extra = fmtChunk.size() >= kPlainBytes ? format.ExtraBytes() : 0;
    // The plug-in copies 18 + cbSize bytes: they must all be in the chunk and in the record.
    extra = std::min(extra, fmtChunk.size() - std::min(fmtChunk.size(), kPlainBytes));
    // A 20-byte chunk that claims 22 extra bytes is cut to 2, but more than 50 bytes really
    // present are refused, since the record has no room for them.
    if (kPlainBytes + extra > kRecordBytes) return std::nullopt;
    // Also overwrites the stray byte that a 17-byte chunk leaves in the low half of cbSize.
    PutWord(format, 16, static_cast<uint32_t>(extra));
    // Clears chunk bytes beyond the declared extension, which the copy above may have brought in.
    std::memset(format.record.data() + kPlainBytes + extra, 0, kRecordBytes - kPlainBytes - extra);
    return format;
}

std::optional<HostFormat> PassThroughFormat(const std::string& fmtChunk) {
    const std::optional<HostFormat> stored = StoredRecord(fmtChunk);
    if (!stored) return std::nullopt;
    const HostFormat& format = *stored;
    const std::optional<uint16_t> tag = EffectiveTag(format);
    if (!tag || !WidthFits(*tag, format.BitsPerSample())) return std::nullopt;
    if (format.Channels() == 0 || format.SampleRate() == 0) return std::nullopt;
    // Samples padded to a wider slot are refused: 24-bit stereo must have a block of 2 * 3 = 6
    // bytes, not 8.
    if (format.BlockAlign() != format.Channels() * (format.BitsPerSample() / 8))
        return std::nullopt;
    return format;
}

}  // namespace host
