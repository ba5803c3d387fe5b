#pragma once
// WAV files written byte by byte, for headers no encoder would write: a data size that promises
// more than the file holds, a sample rate of 0, more channels than the plug-in takes.
#include <cstdint>
#include <string>

namespace host_test {

inline std::string LittleEndian(uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

struct WavContent {
    uint16_t channels = 2;
    uint32_t rate = 44100;
    int64_t frames = 4410;        // 16-bit samples actually stored
    int64_t declaredFrames = -1;  // what the header claims; -1: the stored count
    bool rf64 = false;
    uint32_t sizeMark = 0;  // instead of the data size, as a writer on a pipe leaves it
};

// A plain 16-bit PCM file; in RF64 form the sizes sit in a "ds64" chunk.
inline std::string WavBytes(const WavContent& content) {
    const uint32_t blockAlign = 2u * content.channels;
    std::string data;
    for (int64_t i = 0; i < content.frames * content.channels; ++i)
        data += LittleEndian(static_cast<uint16_t>((i * 977) % 20000), 2);
    const uint64_t declared =
        (content.declaredFrames < 0 ? content.frames : content.declaredFrames) * blockAlign;
    const std::string fmt = LittleEndian(1, 2) + LittleEndian(content.channels, 2) +
                            LittleEndian(content.rate, 4) +
                            LittleEndian(uint64_t{content.rate} * blockAlign, 4) +
                            LittleEndian(blockAlign, 2) + LittleEndian(16, 2);
    std::string body = "WAVE";
    if (content.rf64) {
        body += "ds64" + LittleEndian(28, 4) + LittleEndian(36 + 28 + declared, 8) +
                LittleEndian(declared, 8) + LittleEndian(declared / blockAlign, 8) +
                LittleEndian(0, 4);
    }
    body += "fmt " + LittleEndian(fmt.size(), 4) + fmt;
    body += "data" +
            LittleEndian(content.rf64            ? 0xFFFFFFFF
                         : content.sizeMark != 0 ? content.sizeMark
                                                 : declared,
                         4) +
            data;
    return (content.rf64 ? "RF64" : "RIFF") +
           LittleEndian(content.rf64 ? 0xFFFFFFFF : body.size() - data.size() + declared, 4) + body;
}

}  // namespace host_test
