/*
 * Walks the chunks of a RIFF or RF64 stream and gathers what they declare about the audio, reading
 * no samples. The format chunk is kept as raw bytes, and the accessors decode their fields from it
 * on demand. The walk ends at the first data chunk that follows a format chunk, which leaves the
 * stream at the first sample. If the stream ends or a chunk cannot be read, whatever was gathered
 * still counts, provided a format chunk is among it.
 */
#include "host/wav_header.h"

#include <cstring>

namespace host {
namespace {

constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;  // RF64: the real size is in the "ds64" chunk
// Writers that cannot seek back to the header leave a mark instead of the size: all ones, or
// sox's "unspecified" size.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;
constexpr uint32_t kSizeUnspecified = 0x7FFFF000;
constexpr uint32_t kMaxFormatChunk = 4096;

// Starts from the last byte, the most significant: 44 AC 00 00 gives 0xAC44, or 44100. The cast
// keeps bytes from 0x80 up from being sign-extended. At most 8 bytes fit.
uint64_t Little(const char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
    return value;
}

// Allocates the full size before reading, so the caller must bound it first.
std::optional<std::string> ReadPayload(std::istream& in, uint32_t size) {
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), size)) return std::nullopt;
    if (size & 1) in.ignore(1);  // chunks are padded to an even length
    return bytes;
}

}  // namespace

// Needs the 16 bytes that ReadWavHeader insists on.
uint16_t WavHeader::Channels() const {
    return static_cast<uint16_t>(Little(formatChunk.data() + 2, 2));
}
uint32_t WavHeader::SampleRate() const {
    return static_cast<uint32_t>(Little(formatChunk.data() + 4, 4));
}

std::optional<WavHeader> ReadWavHeader(std::istream& in) {
    char header[12];
    if (!in.read(header, sizeof header)) return std::nullopt;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0;
    if ((!rf64 && std::memcmp(header, "RIFF", 4) != 0) || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<std::string> format;
    std::optional<uint64_t> ds64DataBytes;
    std::optional<uint64_t> dataOffset;
    std::optional<uint32_t> factFrames;
    std::optional<uint64_t> dataBytes;
    char chunk[8];
    while (in.read(chunk, sizeof chunk)) {
        const auto size = static_cast<uint32_t>(Little(chunk + 4, 4));
        const bool isFormat = std::memcmp(chunk, "fmt ", 4) == 0;
        const bool isDs64 = rf64 && std::memcmp(chunk, "ds64", 4) == 0;
        const bool isFact = std::memcmp(chunk, "fact", 4) == 0 && size >= 4;
        // A data chunk ahead of the format chunk is skipped like an unknown one.
        if (format && std::memcmp(chunk, "data", 4) == 0) {
            dataOffset = static_cast<uint64_t>(in.tellg());
            // Tested first because in RF64 all ones is a reference, not an unknown size; without a
            // ds64 chunk the size still stays absent.
            if (rf64 && size == kSizeInDs64) {
                dataBytes = ds64DataBytes;
            } else if (size != kSizeUnknown && size != kSizeUnspecified) {
                dataBytes = size;
            }
            break;
        }
        if (isFact) {
            char count[4];
            if (!in.read(count, sizeof count)) break;
            factFrames = static_cast<uint32_t>(Little(count, 4));
            // Four bytes are already consumed: a size of 5 skips 1 more and 1 of padding.
            if (!in.seekg(static_cast<std::streamoff>(size - 4) + (size & 1), std::ios::cur)) break;
            continue;
        }
        if (!isFormat && !isDs64) {
            // Widened before the padding is added, since 0xFFFFFFFF + 1 would wrap to 0 in 32
            // bits.
            if (!in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur)) break;
            continue;
        }
        if (size > kMaxFormatChunk) break;
        const std::optional<std::string> payload = ReadPayload(in, size);
        if (!payload) break;
        if (isFormat) {
            // A short format chunk rejects the file, while a short ds64 chunk is merely ignored.
            if (size < 16) return std::nullopt;
            format = payload;
        } else if (size >= 16) {
            ds64DataBytes = Little(payload->data() + 8, 8);  // after the 64-bit RIFF size
        }
    }
    if (!format) return std::nullopt;
    return WavHeader{*format, dataBytes, dataOffset, factFrames};
}

}  // namespace host
