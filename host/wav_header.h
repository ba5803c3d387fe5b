#pragma once
// What a RIFF or RF64 WAVE header declares before any sample is read: the "fmt " chunk and the
// size of the "data" chunk. libsndfile clips its frame count to the bytes really present, so a
// file cut short can only be told from what its header promised.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace host {

struct WavHeader {
    std::string formatChunk;            // as stored, 16 bytes or more
    std::optional<uint64_t> dataBytes;  // the declared size; absent when no data chunk or unknown
    std::optional<uint64_t> dataOffset;  // where the samples start; absent when no data chunk
    // The "fact" chunk's count of sample frames, which is how compressed data tells its length.
    std::optional<uint32_t> factFrames;

    uint16_t Channels() const;
    uint32_t SampleRate() const;
};

// nullopt when the stream is not a WAVE file or has no complete "fmt " chunk.
std::optional<WavHeader> ReadWavHeader(std::istream& in);

}  // namespace host
