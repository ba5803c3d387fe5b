#pragma once
// The four-byte header that opens every MPEG audio frame, read for Layer III streams (the only
// layer LAME writes). Sizes are in bytes, durations in samples per channel.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace host {

struct MpegHeader {
    uint8_t versionBits = 0;   // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    uint8_t bitrateIndex = 0;  // 1..14; free format (0) is not read
    uint8_t rateIndex = 0;     // 0..2
    bool padded = false;
    bool protectedByCrc = false;
    uint8_t mode = 0;       // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint8_t bytes[4] = {};  // as read

    bool IsMpeg1() const { return versionBits == 3; }
    uint32_t SampleRate() const;
    int BitrateKbps() const { return KbpsOf(bitrateIndex); }
    int KbpsOf(int index) const;
    // Frame size at this header's version and rate for a bitrate index, without padding.
    size_t FrameBytesAt(int index) const;
    size_t FrameBytes() const { return FrameBytesAt(bitrateIndex) + (padded ? 1 : 0); }
    int SamplesPerFrame() const { return IsMpeg1() ? 1152 : 576; }
    // Header and side information: where a frame's main data, or an info tag, begins.
    size_t SideInfoEnd() const;
};

// The header at bytes[0..3], or nothing when it is not a Layer III header this host can size.
std::optional<MpegHeader> ReadMpegHeader(const uint8_t* bytes);

}  // namespace host
