/*
 * Walks an MP3 file frame by frame, between a leading ID3v2 tag and a trailing ID3v1 tag, to
 * gather what an info frame has to state. ScanMpegStream gets each frame from ForwardReader,
 * passes its bytes to Crc16 and its bitrate to SeekPoints, and adds to the counts. An info frame
 * already at the start is measured but kept out of those totals. The scan never searches for the
 * next header: bytes that do not parse as one end it without a result.
 */
#include "host/mpeg_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/text.h"

namespace host {
namespace {

constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v1Bytes = 128;

// A file read forward in large pieces, with the next few bytes always at hand.
class ForwardReader {
  public:
    explicit ForwardReader(std::ifstream& in) : in_(in) {}

    // At least count bytes from the current position, or nullptr at the end of the file.
    const uint8_t* Peek(size_t count) {
        // The pointer returned lasts only until the next Peek, since a refill moves the buffer's
        // contents. Peek does not advance, so a header can be peeked first and then its whole
        // frame from the same position.
        if (end_ - begin_ < count) Refill(count);
        return end_ - begin_ >= count ? buffer_.data() + begin_ : nullptr;
    }
    // Skip no more than the last Peek granted: begin_ must not pass end_, or the unsigned
    // difference in Peek wraps.
    void Skip(size_t count) { begin_ += count; }

  private:
    void Refill(size_t count) {
        // Unread bytes move to the front, so a frame split across two pieces becomes contiguous.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(begin_));
        end_ -= begin_;
        begin_ = 0;
        buffer_.resize(std::max(count, kPiece));
        in_.read(reinterpret_cast<char*>(buffer_.data() + end_),
                 static_cast<std::streamsize>(buffer_.size() - end_));
        end_ += static_cast<size_t>(in_.gcount());
    }

    static constexpr size_t kPiece = 1 << 16;
    std::ifstream& in_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

std::string ReadAt(std::ifstream& in, int64_t position, size_t count) {
    std::string bytes(count, '\0');
    // An earlier read that hit the end leaves the stream failed, and it would then refuse to read.
    in.clear();
    in.seekg(position);
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

// The size of an ID3v2 tag at the start, its footer included; 0 when there is none.
int64_t Id3v2Bytes(std::ifstream& in) {
    const std::string header = ReadAt(in, 0, kId3v2HeaderBytes);
    if (header.size() < kId3v2HeaderBytes || header.compare(0, 3, "ID3") != 0) return 0;
    int64_t size = 0;
    // Each size byte carries seven bits: 00 00 02 01 means 2 * 128 + 1 = 257.
    for (int i = 6; i < 10; ++i) size = (size << 7) | (static_cast<uint8_t>(header[i]) & 0x7F);
    const bool footer = (static_cast<uint8_t>(header[5]) & 0x10) != 0;
    return static_cast<int64_t>(kId3v2HeaderBytes) * (footer ? 2 : 1) + size;
}

bool EndsWithId3v1(std::ifstream& in, int64_t fileBytes) {
    // The length test comes first because a shorter file would give a negative position.
    return fileBytes >= static_cast<int64_t>(kId3v1Bytes) &&
           ReadAt(in, fileBytes - static_cast<int64_t>(kId3v1Bytes), 3) == "TAG";
}

bool OpensWithInfoTag(const uint8_t* frame, const MpegHeader& header) {
    const uint8_t* tag = frame + header.SideInfoEnd();
    // The size test guards the comparisons, which must not read past the frame that was peeked.
    return header.FrameBytes() >= header.SideInfoEnd() + 4 &&
           (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0);
}

}  // namespace

// Passing the previous result as crc continues the sum, so going frame by frame gives the same
// value as one pass over all the bytes.
uint16_t Crc16(const uint8_t* bytes, size_t count, uint16_t crc) {
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// Stores the running bitrate sum once every spacing_ frames. When the places run out, every second
// one is dropped and the spacing doubles, so a stream of any length fits the fixed array.
void SeekPoints::Add(int kbps) {
    sum_ += kbps;
    if (++seen_ < spacing_) return;
    sums_[static_cast<size_t>(filled_++)] = sum_;
    seen_ = 0;
    if (filled_ < kPlaces) return;
    // Odd places survive because they fall on the doubled spacing: sums after frames 1, 2, 3, 4
    // become those after 2 and 4.
    for (int i = 1; i < kPlaces; i += 2)
        sums_[static_cast<size_t>(i / 2)] = sums_[static_cast<size_t>(i)];
    spacing_ *= 2;
    filled_ /= 2;
}

std::array<uint8_t, 100> SeekPoints::Table() const {
    std::array<uint8_t, 100> table{};
    // A stream too short to fill one place gets an all-zero table; going on would index place -1.
    if (filled_ <= 0) return table;
    // Single precision where LAME computes in it, so that the table comes out as LAME's own.
    for (int i = 1; i < 100; ++i) {
        const float part = static_cast<float>(i) / 100.0f;
        const int place =
            std::min(static_cast<int>(std::floor(part * static_cast<float>(filled_))), filled_ - 1);
        const auto before = static_cast<float>(sums_[static_cast<size_t>(place)]);
        // Entry i is the share of the bitrate sum reached at i percent, in 256ths. With 200 places
        // of equal bitrate and no frames after the last, entry 50 reads place 100, which holds 101
        // of 200 parts, giving 129.
        const int point = static_cast<int>(256.0 * before / static_cast<float>(sum_));
        // A place holding the whole sum gives 256, which would wrap to 0 in a byte.
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(point, 255));
    }
    return table;
}

std::optional<MpegStream> ScanMpegStream(const std::string& path, std::string* error) {
    std::ifstream in(FilePath(path), std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot read it back";
        return std::nullopt;
    }
    MpegStream stream;
    const auto fileBytes = static_cast<int64_t>(in.tellg());
    stream.audioStart = Id3v2Bytes(in);
    stream.audioEnd =
        fileBytes - (EndsWithId3v1(in, fileBytes) ? static_cast<int64_t>(kId3v1Bytes) : 0);
    in.clear();
    in.seekg(stream.audioStart);
    ForwardReader reader(in);
    for (int64_t at = stream.audioStart; at < stream.audioEnd;) {
        const uint8_t* bytes = reader.Peek(4);
        const std::optional<MpegHeader> header =
            bytes != nullptr ? ReadMpegHeader(bytes) : std::nullopt;
        // Leaves error untouched, as do the returns below: AddInfoFrame takes an empty error to
        // mean a file to leave alone, not a failure.
        if (!header) return std::nullopt;
        const size_t size = header->FrameBytes();
        const uint8_t* frame = reader.Peek(size);
        // The second test catches a last frame that is cut short but seems whole because the ID3v1
        // bytes follow it.
        if (frame == nullptr || at + static_cast<int64_t>(size) > stream.audioEnd)
            return std::nullopt;
        if (at == stream.audioStart && OpensWithInfoTag(frame, *header)) {
            stream.infoFrameBytes = size;
        } else {
            if (stream.frames == 0) stream.first = *header;
            // A stream that changes version, rate or channels is not one LAME wrote.
            if (header->versionBits != stream.first.versionBits ||
                header->rateIndex != stream.first.rateIndex ||
                (header->mode == 3) != (stream.first.mode == 3)) {
                return std::nullopt;
            }
            // Once false it stays false, so one differing frame marks the whole stream as
            // variable.
            stream.constantBitrate =
                stream.constantBitrate && header->bitrateIndex == stream.first.bitrateIndex;
            stream.last = *header;
            stream.crc = Crc16(frame, size, stream.crc);
            stream.seekPoints.Add(header->BitrateKbps());
            ++stream.frames;
            stream.frameBytes += static_cast<int64_t>(size);
        }
        reader.Skip(size);
        at += static_cast<int64_t>(size);
    }
    // Reached with no frames when the file holds only tags or an info frame.
    if (stream.frames == 0) return std::nullopt;
    return stream;
}

}  // namespace host
