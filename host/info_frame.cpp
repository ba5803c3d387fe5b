#include "host/info_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/text.h"

namespace host {
namespace {

// Xing header (tag, flags, frames, bytes, 100-entry table, quality) and LAME tag, 156 bytes.
constexpr size_t kTagBytes = 156;
constexpr size_t kCheckedTagBytes = 154;  // the tag's own CRC covers the frame up to here
constexpr uint32_t kXingFlags = 0x0F;     // frames, bytes, table and quality are present
// LAME's delay before the first input sample; decoders add their own 529 to it.
constexpr int kEncoderDelay = 576;
// The stream does not say which LAME wrote it; decoders look for the LAME prefix to trust the
// delay and padding, and this is the version the host's scripts install.
constexpr char kEncoderVersion[] = "LAME3.100";
constexpr size_t kShiftPiece = 1 << 20;

class TagWriter {
  public:
    explicit TagWriter(std::vector<uint8_t>& frame, size_t at) : frame_(frame), at_(at) {}
    void Bytes(const void* data, size_t count) {
        std::memcpy(frame_.data() + at_, data, count);
        at_ += count;
    }
    void Big(uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) frame_[at_++] = static_cast<uint8_t>(value >> (8 * i));
    }
    void Skip(size_t count) { at_ += count; }
    size_t At() const { return at_; }

  private:
    std::vector<uint8_t>& frame_;
    size_t at_;
};

// LAME's choice: a CBR stream's own bitrate, else 128 kbps (MPEG-1), 64 (MPEG-2) or 32 (MPEG-2.5);
// where that frame is too small for the tag LAME writes none, the host takes the next that fits.
MpegHeader TagFrameHeader(const MpegStream& stream) {
    MpegHeader header = stream.first;
    header.protectedByCrc = false;
    header.padded = false;
    const int wanted = stream.constantBitrate        ? header.BitrateKbps()
                       : header.IsMpeg1()            ? 128
                       : header.SampleRate() < 16000 ? 32
                                                     : 64;
    int index = 1;
    while (index < 14 && header.KbpsOf(index) < wanted) ++index;
    while (index < 14 && header.FrameBytesAt(index) < header.SideInfoEnd() + kTagBytes) ++index;
    header.bitrateIndex = static_cast<uint8_t>(index);
    return header;
}

uint8_t TagStereoMode(uint8_t headerMode) {
    constexpr uint8_t kModes[4] = {1, 3, 2, 0};  // stereo, joint, dual channel, mono
    return kModes[headerMode & 3];
}

uint8_t TagSourceRate(uint32_t rate) {
    if (rate <= 32000) return 0;
    if (rate == 48000) return 2;
    return rate > 48000 ? 3 : 1;
}

// The samples LAME encoded: the plug-in's rate converter ends its output at
// floor(frames x fed rate / source rate); a rate change inside LAME is taken as exact, which it
// is for LAME's own whole-number ratios and within a sample otherwise.
int64_t EncodedSamples(const EncodedInput& input, uint32_t streamRate) {
    const uint32_t fedRate = input.encoderInputRate > 0 ? input.encoderInputRate : input.sampleRate;
    int64_t fed = input.frames;
    if (input.sampleRate > 0 && fedRate != input.sampleRate) {
        fed = input.frames * fedRate / input.sampleRate;
    }
    if (fedRate == 0 || fedRate == streamRate) return fed;
    return std::llround(static_cast<double>(fed) * streamRate / fedRate);
}

// Delay and padding in 12 bits each; zero for both when the lengths do not add up.
uint32_t DelayAndPadding(const MpegStream& stream, const EncodedInput& input) {
    const int64_t padding = stream.frames * stream.first.SamplesPerFrame() - kEncoderDelay -
                            EncodedSamples(input, stream.first.SampleRate());
    if (padding < 0 || padding > 0xFFF) return 0;
    return static_cast<uint32_t>(kEncoderDelay) << 12 | static_cast<uint32_t>(padding);
}

// Moves everything after position + replace so that data fits at position, in pieces, so that
// a long stream is never held in memory.
bool ReplaceBytes(const std::string& path, int64_t position, size_t replace,
                  const std::vector<uint8_t>& data, std::string* error) {
    std::error_code failure;
    const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(FilePath(path), failure));
    std::fstream file(FilePath(path), std::ios::in | std::ios::out | std::ios::binary);
    if (failure || !file) {
        *error = "cannot rewrite it";
        return false;
    }
    const int64_t tailStart = position + static_cast<int64_t>(replace);
    const int64_t shift = static_cast<int64_t>(data.size()) - static_cast<int64_t>(replace);
    std::vector<char> piece;
    auto move = [&](int64_t from, int64_t count) {
        piece.resize(static_cast<size_t>(count));
        file.seekg(from);
        file.read(piece.data(), count);
        file.seekp(from + shift);
        file.write(piece.data(), count);
    };
    // Growing moves the tail from its end backwards, shrinking from its start forwards.
    for (int64_t done = 0; shift != 0 && done < fileBytes - tailStart && file;) {
        const int64_t count = std::min<int64_t>(kShiftPiece, fileBytes - tailStart - done);
        move(shift > 0 ? fileBytes - done - count : tailStart + done, count);
        done += count;
    }
    file.seekp(position);
    file.write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    file.flush();
    if (!file) {
        *error = "cannot rewrite it";
        return false;
    }
    file.close();
    if (shift < 0)
        std::filesystem::resize_file(FilePath(path), static_cast<uintmax_t>(fileBytes + shift), failure);
    if (failure) *error = failure.message();
    return !failure;
}

}  // namespace

std::vector<uint8_t> BuildInfoFrame(const MpegStream& stream, const EncodedInput& input) {
    const MpegHeader header = TagFrameHeader(stream);
    std::vector<uint8_t> frame(header.FrameBytes(), 0);
    frame[0] = 0xFF;
    frame[1] = static_cast<uint8_t>(stream.first.bytes[1] | 0x01);  // no CRC
    frame[2] = static_cast<uint8_t>(header.bitrateIndex << 4 | header.rateIndex << 2 |
                                    (stream.first.bytes[2] & 0x01));
    // LAME writes the frame when the stream ends, with the stereo coding of its last frame.
    frame[3] = stream.last.bytes[3];

    const int64_t streamBytes = static_cast<int64_t>(frame.size()) + stream.frameBytes;
    const int cbrKbps = stream.constantBitrate ? stream.first.BitrateKbps() : 0;
    const uint32_t lameRate =
        input.encoderInputRate > 0 ? input.encoderInputRate : input.sampleRate;
    TagWriter tag(frame, header.SideInfoEnd());
    tag.Bytes(stream.constantBitrate ? "Info" : "Xing", 4);
    tag.Big(kXingFlags, 4);
    tag.Big(static_cast<uint64_t>(stream.frames), 4);
    tag.Big(static_cast<uint64_t>(streamBytes), 4);
    const std::array<uint8_t, 100> table = stream.seekPoints.Table();
    tag.Bytes(table.data(), table.size());
    // The settings LAME ran with stay inside LAME: quality, lowpass, replay gain, flags, preset
    // are written as unknown.
    tag.Big(0, 4);
    tag.Bytes(kEncoderVersion, 9);
    tag.Big(stream.constantBitrate ? 1 : 0, 1);  // tag revision 0; method CBR or unknown
    tag.Skip(1 + 4 + 2 + 2 + 1);                 // lowpass, peak, radio and audiophile gain, flags
    tag.Big(static_cast<uint64_t>(std::min(cbrKbps, 255)), 1);
    tag.Big(DelayAndPadding(stream, input), 3);
    tag.Big(
        static_cast<uint64_t>(TagStereoMode(stream.first.mode) << 2 | TagSourceRate(lameRate) << 6),
        1);
    tag.Skip(1);  // MP3 gain
    tag.Big(static_cast<uint64_t>(std::min(cbrKbps, 0x7FF)),
            2);  // no surround; LAME names a CBR preset by its bitrate
    tag.Big(static_cast<uint64_t>(streamBytes), 4);
    tag.Big(stream.crc, 2);
    tag.Big(Crc16(frame.data(), header.SideInfoEnd() + kCheckedTagBytes), 2);
    return frame;
}

bool AddInfoFrame(const std::string& path, const EncodedInput& input, std::string* error) {
    error->clear();
    const std::optional<MpegStream> stream = ScanMpegStream(path, error);
    if (!stream) return error->empty();
    return ReplaceBytes(path, stream->audioStart, stream->infoFrameBytes,
                        BuildInfoFrame(*stream, input), error);
}

}  // namespace host
