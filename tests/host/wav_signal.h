/*
 * Writes a signal function to a WAV file in memory first and then to disk, and reads such files
 * back as floats. WriteWavSignal splits the format code into container and subtype, asks LayoutOf
 * whether it can store the subtype, lets Sample encode the values frame by frame and puts the
 * chunks in front of them. ReadWavSignal walks the chunks of a file and scales the samples to the
 * range around -1 to 1. It reads integer PCM and float, so an A-law file can be written here but
 * not read back.
 */
#pragma once
// The host tests' signal files where libsndfile is not available (the Windows build): WAV and
// WAVE_FORMAT_EXTENSIBLE files of integer PCM, float or A-law, stored as libsndfile stores them
// (left-justified 32-bit samples narrowed by shifting, libsndfile's default channel masks), under
// libsndfile's own format codes, so that the tests' tables stay as they are. Other containers
// cannot be written, as with a libsndfile that lacks them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/g711.h"
#include "wav_fixture.h"

// The values of sndfile.h.
inline constexpr int SF_FORMAT_WAV = 0x010000;
inline constexpr int SF_FORMAT_AIFF = 0x020000;
inline constexpr int SF_FORMAT_WAVEX = 0x130000;
inline constexpr int SF_FORMAT_FLAC = 0x170000;
inline constexpr int SF_FORMAT_OGG = 0x200000;
inline constexpr int SF_FORMAT_PCM_16 = 0x0002;
inline constexpr int SF_FORMAT_PCM_24 = 0x0003;
inline constexpr int SF_FORMAT_PCM_32 = 0x0004;
inline constexpr int SF_FORMAT_PCM_U8 = 0x0005;
inline constexpr int SF_FORMAT_FLOAT = 0x0006;
inline constexpr int SF_FORMAT_DOUBLE = 0x0007;
inline constexpr int SF_FORMAT_ALAW = 0x0011;
inline constexpr int SF_FORMAT_VORBIS = 0x0060;
// A format code is a container and a subtype joined by OR, and these two masks take it apart:
// 0x130003 gives WAVEX (0x130000) and PCM_24 (0x0003).
inline constexpr int SF_FORMAT_SUBMASK = 0x0000FFFF;
inline constexpr int SF_FORMAT_TYPEMASK = 0x0FFF0000;

namespace host_test {

namespace wav_signal {

inline std::string Little(uint64_t value, int bytes) {
    return LittleEndian(value, bytes);
}

// Bytes per sample and the format tag of a subtype; 0 bytes for one this writer cannot store.
struct Layout {
    int bytes = 0;
    uint16_t tag = 0;
};

inline Layout LayoutOf(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_U8:
            return {1, 1};
        case SF_FORMAT_PCM_16:
            return {2, 1};
        case SF_FORMAT_PCM_24:
            return {3, 1};
        case SF_FORMAT_PCM_32:
            return {4, 1};
        case SF_FORMAT_FLOAT:
            return {4, 3};
        case SF_FORMAT_DOUBLE:
            return {8, 3};
        case SF_FORMAT_ALAW:
            return {1, 6};
        default:
            return {};
    }
}

// libsndfile's channel mask for a WAVE_FORMAT_EXTENSIBLE file of this many channels.
inline uint32_t DefaultMask(int channels) {
    // Each mask with a value has as many bits set as there are channels, for example 0x33 with
    // four bits for four channels. Other counts get 0, which assigns no speakers.
    switch (channels) {
        case 1:
            return 0x4;
        case 2:
            return 0x3;
        case 4:
            return 0x33;
        case 6:
            return 0x3F;
        case 8:
            return 0xFF;
        default:
            return 0;
    }
}

inline std::string Sample(int subtype, double x) {
    // The sample as a full 32-bit integer, from which the PCM cases take the top bits. 0.5 becomes
    // 1073741824, and shifted right by 16 that is 16384. 1.0 would be 2147483648, one too many,
    // and is held at 2147483647.
    const auto left = static_cast<int64_t>(
        std::fmax(-2147483648.0, std::fmin(2147483647.0, std::round(x * 2147483648.0))));
    switch (subtype) {
        case SF_FORMAT_PCM_U8:
            // 8-bit WAV samples are unsigned with silence at 128, so -1.0 is stored as 0.
            return Little(static_cast<uint8_t>((left >> 24) + 128), 1);
        case SF_FORMAT_PCM_16:
            return Little(static_cast<uint64_t>(left >> 16), 2);
        case SF_FORMAT_PCM_24:
            return Little(static_cast<uint64_t>(left >> 8), 3);
        case SF_FORMAT_PCM_32:
            return Little(static_cast<uint64_t>(left), 4);
        case SF_FORMAT_ALAW:
            return std::string(1, static_cast<char>(EncodeG711(
                                      ALawValue, static_cast<int>(std::lround(x * 32767)))));
        case SF_FORMAT_FLOAT: {
            const float f = static_cast<float>(x);
            // Copies the bytes as they lie in memory, which matches WAV's byte order on a
            // little-endian machine. Float samples are not clamped.
            std::string bytes(4, '\0');
            std::memcpy(bytes.data(), &f, 4);
            return bytes;
        }
        default: {
            std::string bytes(8, '\0');
            std::memcpy(bytes.data(), &x, 8);
            return bytes;
        }
    }
}

}  // namespace wav_signal

// False when the format is not one of these.
inline bool WriteWavSignal(const std::string& path, int format, int channels, int rate,
                           int64_t frames, const std::function<double(int64_t, int)>& signal) {
    using namespace wav_signal;
    const int type = format & SF_FORMAT_TYPEMASK, subtype = format & SF_FORMAT_SUBMASK;
    const Layout layout = LayoutOf(subtype);
    // Refused before the file is opened, so a format that cannot be written leaves the path
    // untouched.
    if ((type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX) || layout.bytes == 0) return false;
    std::string data;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) data += Sample(subtype, signal(i, c));
    const uint32_t blockAlign = static_cast<uint32_t>(layout.bytes * channels);
    const bool extensible = type == SF_FORMAT_WAVEX;
    std::string fmt = Little(extensible ? 0xFFFE : layout.tag, 2) + Little(channels, 2) +
                      Little(rate, 4) + Little(uint64_t{blockAlign} * rate, 4) +
                      Little(blockAlign, 2) + Little(8 * layout.bytes, 2);
    if (extensible) {
        // The extension is 22 bytes: 2 for the valid bits, 4 for the mask and 16 for the
        // subformat, which begins with the real tag. The length 12 is given because the literal
        // holds zero bytes and would otherwise end at the first.
        fmt += Little(22, 2) + Little(8 * layout.bytes, 2) + Little(DefaultMask(channels), 4) +
               Little(layout.tag, 4) +
               std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    } else if (layout.tag != 1) {
        fmt += Little(0, 2);
    }
    std::string body = "WAVEfmt " + Little(fmt.size(), 4) + fmt;
    // Formats other than integer PCM carry the number of frames, not of single samples, in a
    // "fact" chunk.
    if (layout.tag != 1) body += "fact" + Little(4, 4) + Little(static_cast<uint64_t>(frames), 4);
    body += "data" + Little(data.size(), 4) + data;
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << Little(body.size(), 4) << body;
    return static_cast<bool>(out);
}

// A WAV file of integer PCM or float read back as interleaved floats.
struct WavSignal {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

inline WavSignal ReadWavSignal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto number = [&](size_t at, int size) {
        uint64_t value = 0;
        // Goes from the highest byte down, so the bytes 44 AC give 0xAC44, which is 44100.
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    WavSignal read;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return read;
    uint16_t tag = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = number(at + 4, 4);
        if (id == "fmt ") {
            tag = static_cast<uint16_t>(number(at + 8, 2));
            read.channels = static_cast<int>(number(at + 10, 2));
            read.rate = static_cast<int>(number(at + 12, 4));
            bits = static_cast<uint16_t>(number(at + 22, 2));
            // In the extensible form the real tag opens the subformat, 24 bytes into the chunk's
            // content and so 32 after its start.
            if (tag == 0xFFFE) tag = static_cast<uint16_t>(number(at + 32, 2));
        } else if (id == "data" && read.channels > 0 && (tag == 1 || tag == 3)) {
            const int width = bits / 8;
            // Stops at the end of the file when the header promises more, and leaves out a last
            // sample that is cut off. The width comes from "fmt ", which therefore has to precede
            // "data".
            for (size_t i = at + 8; i + width <= std::min(bytes.size(), at + 8 + size);
                 i += width) {
                const uint64_t raw = number(i, width);
                float x = 0;
                if (tag == 3 && width == 4) {
                    const auto word = static_cast<uint32_t>(raw);
                    std::memcpy(&x, &word, 4);
                } else if (tag == 3) {
                    double d = 0;
                    std::memcpy(&d, &raw, 8);
                    x = static_cast<float>(d);
                } else if (width == 1) {
                    x = (static_cast<int>(raw) - 128) / 128.0f;
                } else {
                    // Moves the sign bit to the top and back to extend it. For 16 bits, 0xC000
                    // becomes -16384, and divided by 32768 that is -0.5.
                    const int shift = 64 - bits;
                    x = static_cast<float>(static_cast<int64_t>(raw << shift) >> shift) /
                        static_cast<float>(int64_t{1} << (bits - 1));
                }
                read.samples.push_back(x);
            }
            read.ok = true;
        }
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return read;
}

}  // namespace host_test
