#include "host/audio_source.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/wav_header.h"

namespace host {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// How decoded samples are fetched from libsndfile and packed into the record's layout.
enum class Packing { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };

struct Layout {
    Packing packing;
    SampleKind kind;
    uint16_t bits;
};

// The PCM or float layout nearest to what the container stores: integers keep their width,
// floats stay floats, lossy and companded codecs arrive as the decoder's natural output.
Layout NearestLayout(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return {Packing::Unsigned8, SampleKind::Integer, 8};
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
            return {Packing::Signed24, SampleKind::Integer, 24};
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
            return {Packing::Signed32, SampleKind::Integer, 32};
        case SF_FORMAT_FLOAT:
            return {Packing::Float32, SampleKind::Float, 32};
        case SF_FORMAT_DOUBLE:
            return {Packing::Float64, SampleKind::Float, 64};
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return {Packing::Float32, SampleKind::Float, 32};
        default:
            return {Packing::Signed16, SampleKind::Integer, 16};
    }
}

// The stored bytes of a WAV whose own record the plug-in takes as it is.
class RawSource final : public AudioSource {
  public:
    RawSource(SndfilePtr file, const HostFormat& format, int64_t frames)
        : AudioSource(format, true, frames), file_(std::move(file)) {}

    int64_t Read(std::vector<uint8_t>& bytes, int64_t maxFrames, std::string* error) override {
        const size_t frameBytes = Format().BlockAlign();
        bytes.resize(static_cast<size_t>(maxFrames) * frameBytes);
        const sf_count_t got =
            sf_read_raw(file_.get(), bytes.data(), static_cast<sf_count_t>(bytes.size()));
        if (got < 0 || (got == 0 && sf_error(file_.get()) != SF_ERR_NO_ERROR)) {
            *error = sf_strerror(file_.get());
            return -1;
        }
        // A truncated last frame is dropped: the plug-in takes whole frames only.
        const auto frames = static_cast<int64_t>(static_cast<size_t>(got) / frameBytes);
        bytes.resize(static_cast<size_t>(frames) * frameBytes);
        return frames;
    }

  private:
    SndfilePtr file_;
};

// Decoded samples packed into the nearest layout.
class DecodedSource final : public AudioSource {
  public:
    DecodedSource(SndfilePtr file, const HostFormat& format, Packing packing, int64_t frames)
        : AudioSource(format, false, frames), file_(std::move(file)), packing_(packing) {}

    int64_t Read(std::vector<uint8_t>& bytes, int64_t maxFrames, std::string* error) override {
        const size_t samples = static_cast<size_t>(maxFrames) * Format().Channels();
        const sf_count_t got = ReadPacked(bytes, samples, maxFrames);
        if (got < 0 || (got == 0 && sf_error(file_.get()) != SF_ERR_NO_ERROR)) {
            *error = sf_strerror(file_.get());
            return -1;
        }
        bytes.resize(static_cast<size_t>(got) * Format().BlockAlign());
        return got;
    }

  private:
    sf_count_t ReadPacked(std::vector<uint8_t>& bytes, size_t samples, int64_t maxFrames) {
        SNDFILE* file = file_.get();
        switch (packing_) {
            case Packing::Unsigned8: {
                shorts_.resize(samples);
                const sf_count_t got = sf_readf_short(file, shorts_.data(), maxFrames);
                bytes.resize(samples);
                // 8-bit WAV samples are unsigned with silence at 128.
                for (size_t i = 0; i < samples; ++i)
                    bytes[i] = static_cast<uint8_t>((shorts_[i] >> 8) + 128);
                return got;
            }
            case Packing::Signed16:
                return ReadCopied(shorts_, bytes, samples, sf_readf_short, maxFrames);
            case Packing::Signed24: {
                ints_.resize(samples);
                const sf_count_t got = sf_readf_int(file, ints_.data(), maxFrames);
                bytes.resize(samples * 3);
                // libsndfile left-justifies integers in 32 bits; the top three bytes are the
                // sample.
                for (size_t i = 0; i < samples; ++i) {
                    const auto value = static_cast<uint32_t>(ints_[i]);
                    bytes[3 * i] = static_cast<uint8_t>(value >> 8);
                    bytes[3 * i + 1] = static_cast<uint8_t>(value >> 16);
                    bytes[3 * i + 2] = static_cast<uint8_t>(value >> 24);
                }
                return got;
            }
            case Packing::Signed32:
                return ReadCopied(ints_, bytes, samples, sf_readf_int, maxFrames);
            case Packing::Float32:
                return ReadCopied(floats_, bytes, samples, sf_readf_float, maxFrames);
            case Packing::Float64:
                return ReadCopied(doubles_, bytes, samples, sf_readf_double, maxFrames);
        }
        return -1;
    }

    // Samples whose native little-endian form is the record's layout go over unchanged.
    template <typename Sample, typename Reader>
    sf_count_t ReadCopied(std::vector<Sample>& scratch, std::vector<uint8_t>& bytes, size_t samples,
                          Reader reader, int64_t maxFrames) {
        scratch.resize(samples);
        const sf_count_t got = reader(file_.get(), scratch.data(), maxFrames);
        bytes.resize(samples * sizeof(Sample));
        if (got > 0)
            std::memcpy(bytes.data(), scratch.data(),
                        static_cast<size_t>(got) * Format().Channels() * sizeof(Sample));
        return got;
    }

    SndfilePtr file_;
    Packing packing_;
    std::vector<short> shorts_;
    std::vector<int> ints_;
    std::vector<float> floats_;
    std::vector<double> doubles_;
};

bool IsWavFamily(const SF_INFO& info) {
    const int type = info.format & SF_FORMAT_TYPEMASK;
    return type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64;
}

std::optional<WavHeader> WavHeaderOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ReadWavHeader(in);
}

std::string OpenFailure(const std::string& path, const std::optional<WavHeader>& header) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return "is a directory";
    // libsndfile words a header it refuses in its own terms ("SF_INFO struct incomplete").
    if (header) {
        if (const std::optional<std::string> problem =
                LayoutProblem(header->Channels(), header->SampleRate()))
            return *problem;
    }
    std::string reason = sf_strerror(nullptr);
    // What libsndfile says of any container whose header gives a rate or channel count of 0.
    if (reason.find("SF_INFO struct incomplete") != std::string::npos) {
        return "its header gives no usable sample rate or channel count";
    }
    // A failed system call is worded "System error : <reason>."; the reason is enough.
    const std::string prefix = "System error : ";
    if (reason.rfind(prefix, 0) == 0) reason = reason.substr(prefix.size());
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return "cannot read the input: " + reason;
}

std::optional<HostFormat> OwnWavRecord(const std::optional<WavHeader>& header,
                                       const SF_INFO& info) {
    if (!header || !IsWavFamily(info)) return std::nullopt;
    std::optional<HostFormat> format = PassThroughFormat(header->formatChunk);
    // Only when libsndfile reads the same layout are its stored bytes the ones the record
    // describes.
    if (!format || format->Channels() != info.channels ||
        static_cast<int>(format->SampleRate()) != info.samplerate) {
        return std::nullopt;
    }
    return format;
}

// The frames the header declares: for WAV the data chunk's size in whole frames, when the
// samples are of a fixed size; else libsndfile's count, which other containers take from
// their header.
int64_t DeclaredFrames(const std::optional<WavHeader>& header, const SF_INFO& info,
                       int64_t frames) {
    if (!header || !IsWavFamily(info) || !header->dataBytes) return frames;
    const std::optional<HostFormat> stored = PassThroughFormat(header->formatChunk);
    if (!stored) return frames;
    return static_cast<int64_t>(
        std::min<uint64_t>(*header->dataBytes / stored->BlockAlign(), INT64_MAX));
}

}  // namespace

std::unique_ptr<AudioSource> AudioSource::Open(const std::string& path, std::string* error) {
    const std::optional<WavHeader> header = WavHeaderOf(path);
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        *error = OpenFailure(path, header);
        return nullptr;
    }
    if (const std::optional<std::string> problem = LayoutProblem(info.channels, info.samplerate)) {
        *error = *problem;
        return nullptr;
    }
    // libsndfile reports an unknown length as a huge count.
    const int64_t frames = info.frames >= 0 && info.frames < (int64_t{1} << 60) ? info.frames : -1;
    const int64_t promised = DeclaredFrames(header, info, frames);
    if (frames == 0) {
        *error = NoAudioText(promised, info.samplerate);
        return nullptr;
    }
    std::unique_ptr<AudioSource> source;
    if (const std::optional<HostFormat> own = OwnWavRecord(header, info)) {
        source = std::make_unique<RawSource>(std::move(file), *own, frames);
    } else {
        const Layout layout = NearestLayout(info.format & SF_FORMAT_SUBMASK);
        const HostFormat format =
            MakeLayout(layout.kind, layout.bits, static_cast<uint16_t>(info.channels),
                       static_cast<uint32_t>(info.samplerate));
        source = std::make_unique<DecodedSource>(std::move(file), format, layout.packing, frames);
    }
    source->SetPromisedFrames(promised);
    return source;
}

}  // namespace host
