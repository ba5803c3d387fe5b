/*
 * Decodes a frame's four header bytes and works out the sizes needed to step from one frame to the
 * next. ReadMpegHeader turns away reserved values, which SampleRate relies on: it indexes its
 * table unchecked, so a header filled in by hand must keep rateIndex within 0..2.
 */
#include "host/mpeg_header.h"

namespace host {
namespace {

constexpr int kMpeg1Kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int kMpeg2Kbps[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};

}  // namespace

uint32_t MpegHeader::SampleRate() const {
    const uint32_t rate = kMpeg1Rates[rateIndex];
    // Rate index 0 gives 44100, 22050 or 11025 Hz, depending on the version.
    return versionBits == 3 ? rate : versionBits == 2 ? rate / 2 : rate / 4;
}

int MpegHeader::KbpsOf(int index) const {
    if (index < 1 || index > 14) return 0;
    return IsMpeg1() ? kMpeg1Kbps[index] : kMpeg2Kbps[index];
}

size_t MpegHeader::FrameBytesAt(int index) const {
    // A Layer III frame holds samples x bitrate / 8 bits; MPEG-2 and 2.5 frames carry half the
    // samples.
    const size_t perKbps = IsMpeg1() ? 144000 : 72000;
    // Rounds down: 128 kbps at 44100 Hz in MPEG-1 gives 417 bytes, and FrameBytes adds the padding
    // byte.
    return perKbps * static_cast<size_t>(KbpsOf(index)) / SampleRate();
}

size_t MpegHeader::SideInfoEnd() const {
    const bool mono = mode == 3;
    const size_t sideInfo = IsMpeg1() ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // An MPEG-1 stereo frame without CRC gives 4 + 32 = 36.
    return 4 + (protectedByCrc ? 2 : 0) + sideInfo;
}

std::optional<MpegHeader> ReadMpegHeader(const uint8_t* bytes) {
    // The first eleven bits must all be set to mark a frame.
    if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return std::nullopt;
    MpegHeader header;
    header.versionBits = (bytes[1] >> 3) & 3;
    const int layerBits = (bytes[1] >> 1) & 3;
    header.protectedByCrc = (bytes[1] & 1) == 0;
    header.bitrateIndex = bytes[2] >> 4;
    header.rateIndex = (bytes[2] >> 2) & 3;
    header.padded = ((bytes[2] >> 1) & 1) != 0;
    header.mode = bytes[3] >> 6;
    // Version 1 is reserved, layer bits 01 are Layer III; free format has no size in the header.
    if (header.versionBits == 1 || layerBits != 1 || header.bitrateIndex == 0 ||
        header.bitrateIndex == 15 || header.rateIndex == 3) {
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) header.bytes[i] = bytes[i];
    return header;
}

}  // namespace host
