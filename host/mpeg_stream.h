#pragma once
// What a pass over an MP3 file learns about its Layer III stream: where the audio lies between
// the ID3 tags, its frames and their checksum, and the running bitrate sums a seek table is made
// from. Positions and sizes are in bytes from the start of the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/mpeg_header.h"

namespace host {

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, bit-reversed, as the LAME tag uses it.
uint16_t Crc16(const uint8_t* bytes, size_t count, uint16_t crc = 0);

// Running bitrate sums taken every few frames; the spacing doubles whenever the 400 places fill,
// so any length of stream is covered by 200 to 400 evenly spaced points.
class SeekPoints {
  public:
    void Add(int kbps);
    // 100 entries: entry i is the part of the stream, in 256ths, that lies before i % of the
    // frames.
    std::array<uint8_t, 100> Table() const;

  private:
    static constexpr int kPlaces = 400;
    std::array<int64_t, kPlaces> sums_{};
    int64_t sum_ = 0;
    int filled_ = 0;
    int seen_ = 0;
    int spacing_ = 1;
};

struct MpegStream {
    int64_t audioStart = 0;     // after a leading ID3v2 tag
    int64_t audioEnd = 0;       // before a trailing ID3v1 tag
    size_t infoFrameBytes = 0;  // an info frame already opening the audio; 0 when there is none
    MpegHeader first;           // of the first audio frame
    MpegHeader last;            // of the last one
    int64_t frames = 0;         // audio frames, the info frame not counted
    int64_t frameBytes = 0;     // their bytes
    uint16_t crc = 0;           // over those bytes
    bool constantBitrate = true;
    SeekPoints seekPoints;
};

// Nothing when the file holds no clean run of Layer III frames from its audio start to its end;
// the reason in *error when it cannot be read at all.
std::optional<MpegStream> ScanMpegStream(const std::string& path, std::string* error);

}  // namespace host
