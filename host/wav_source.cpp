#include "host/wav_source.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "host/text.h"
#include "host/wav_header.h"

namespace host {
namespace {

constexpr uint16_t kFormatMsAdpcm = 0x0002;
constexpr uint16_t kFormatImaAdpcm = 0x0011;
constexpr uint16_t kFormatGsm610 = 0x0031;

// How the stored bytes count as frames: samples are one frame per block; compressed formats
// that say it in their record hold that many per block; others are counted by the block.
int64_t FramesPerBlock(const HostFormat& format, bool samples) {
    if (samples) return 1;
    switch (format.FormatTag()) {
        case kFormatMsAdpcm:
        case kFormatImaAdpcm:
        case kFormatGsm610:
            return format.ExtraBytes() >= 2 && format.Word(18) > 0 ? format.Word(18) : 1;
        default:
            return 1;
    }
}

// Samples the plug-in reads itself: a record of theirs that it cannot take as stored (12-bit PCM,
// say) is no compressed format, and the system's codecs would not make sense of it either.
bool HoldsSamples(const HostFormat& format) {
    switch (format.SubFormatTag()) {
        case kFormatPcm:
        case kFormatFloat:
        case kFormatALaw:
        case kFormatMuLaw:
            return true;
        default:
            return false;
    }
}

struct Layout {
    HostFormat format;
    int64_t framesPerBlock = 1;
    uint64_t dataBytes = 0;         // what the header declares, or what the file holds if unknown
    uint64_t presentBytes = 0;      // what the file holds of it
    std::optional<uint32_t> limit;  // the frame count a fact chunk gives, padding excluded
};

class WavSource final : public AudioSource {
  public:
    WavSource(std::ifstream in, const Layout& layout)
        : AudioSource(layout.format, true, FramesOf(layout, layout.presentBytes)),
          in_(std::move(in)),
          left_(layout.presentBytes),
          framesPerBlock_(layout.framesPerBlock),
          limit_(layout.limit) {
        SetPromisedFrames(FramesOf(layout, layout.dataBytes));
    }

    int64_t Read(std::vector<uint8_t>& bytes, int64_t maxFrames, std::string* error) override {
        const uint64_t blockBytes = Format().BlockAlign();
        // Whole blocks only: a codec takes compressed data block by block.
        const auto blocks =
            static_cast<uint64_t>(std::max<int64_t>((maxFrames + framesPerBlock_ - 1) / framesPerBlock_, 1));
        const uint64_t wanted = std::min(blocks * blockBytes, left_ - left_ % blockBytes);
        bytes.resize(static_cast<size_t>(wanted));
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(wanted));
        if (in_.bad()) {
            *error = "read error";
            return -1;
        }
        const auto got = static_cast<uint64_t>(in_.gcount());
        bytes.resize(static_cast<size_t>(got - got % blockBytes));
        left_ = got < wanted ? 0 : left_ - got;
        int64_t frames = static_cast<int64_t>(bytes.size() / blockBytes) * framesPerBlock_;
        // The last block is padded out; the fact chunk tells how much of it is audio.
        if (limit_) frames = std::min<int64_t>(frames, *limit_ - delivered_);
        if (frames <= 0) bytes.clear();
        delivered_ += std::max<int64_t>(frames, 0);
        return std::max<int64_t>(frames, 0);
    }

  private:
    static int64_t FramesOf(const Layout& layout, uint64_t bytes) {
        const auto frames =
            static_cast<int64_t>(std::min<uint64_t>(bytes / layout.format.BlockAlign(), INT64_MAX / 65536)) *
            layout.framesPerBlock;
        return layout.limit ? std::min<int64_t>(frames, *layout.limit) : frames;
    }

    std::ifstream in_;
    uint64_t left_;
    int64_t framesPerBlock_;
    std::optional<uint32_t> limit_;
    int64_t delivered_ = 0;
};

// What the header's format chunk makes of the data; the reason when the plug-in cannot take it.
std::optional<Layout> LayoutOf(const WavHeader& header, std::string* error) {
    Layout layout;
    const std::optional<HostFormat> samples = PassThroughFormat(header.formatChunk);
    const std::optional<HostFormat> stored = samples ? samples : StoredRecord(header.formatChunk);
    if (!stored) {
        *error = "its format record is larger than the " + std::to_string(kRecordBytes) +
                 " bytes a host hands over";
        return std::nullopt;
    }
    if (!samples && HoldsSamples(*stored)) {
        *error = "its samples (" + stored->Describe() + ") are of a layout the plug-in does not take";
        return std::nullopt;
    }
    if (stored->BlockAlign() == 0) {
        *error = "its header gives a block size of 0 bytes";
        return std::nullopt;
    }
    layout.format = *stored;
    layout.framesPerBlock = FramesPerBlock(*stored, samples.has_value());
    // Samples need no fact chunk, and some writers leave a wrong one in.
    if (!samples) layout.limit = header.factFrames;
    return layout;
}

}  // namespace

std::unique_ptr<AudioSource> OpenWavSource(const std::string& path, std::string* error) {
    std::error_code ignored;
    const std::filesystem::path native = FilePath(path);
    if (std::filesystem::is_directory(native, ignored)) {
        *error = "is a directory";
        return nullptr;
    }
    errno = 0;
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        // The system's reason, in the words the libsndfile reader gives it for other formats.
        const int cause = errno;
        *error = "cannot read the input: " + (cause != 0 ? std::generic_category().message(cause)
                                                          : std::string("cannot open the file"));
        return nullptr;
    }
    const std::optional<WavHeader> header = ReadWavHeader(in);
    if (!header) {
        *error = "cannot read the input: not a WAV or RF64 file";
        return nullptr;
    }
    if (const std::optional<std::string> problem =
            LayoutProblem(header->Channels(), header->SampleRate())) {
        *error = *problem;
        return nullptr;
    }
    std::optional<Layout> layout = LayoutOf(*header, error);
    if (!layout) return nullptr;
    const auto fileBytes = static_cast<uint64_t>(std::filesystem::file_size(native, ignored));
    const uint64_t offset = header->dataOffset.value_or(fileBytes);
    const uint64_t held = fileBytes > offset && !ignored ? fileBytes - offset : 0;
    // A size the writer left unknown (a stream, RF64 without ds64) means "up to the end".
    layout->dataBytes = header->dataOffset ? header->dataBytes.value_or(held) : 0;
    layout->presentBytes = std::min(layout->dataBytes, held);
    auto source = std::make_unique<WavSource>(std::move(in), *layout);
    if (source->Frames() == 0) {
        *error = NoAudioText(source->PromisedFrames(), header->SampleRate());
        return nullptr;
    }
    return source;
}

}  // namespace host
