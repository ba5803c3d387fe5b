#pragma once
// One input file, delivering its audio as bytes in the layout of Format(). Opened with libsndfile
// where the build has it, else with enchost's own WAV and RF64 reader (host/wav_source.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_format.h"

namespace host {

class AudioSource {
  public:
    // nullptr with the reason in *error when the file cannot be converted: one line in the user's
    // terms ("is a directory", "its sample rate is 0 Hz"), after the input's name.
    static std::unique_ptr<AudioSource> Open(const std::string& path, std::string* error);
    virtual ~AudioSource() = default;

    const HostFormat& Format() const { return format_; }
    // True when Format() is the file's own record and the bytes are the stored ones.
    bool IsPassThrough() const { return passThrough_; }
    int64_t Frames() const {
        return frames_;
    }  // present in the file; -1 when the container does not say
    // What the header declares, which a file cut short does not hold; -1 when unknown.
    int64_t PromisedFrames() const { return promisedFrames_; }

    // Replaces bytes with up to maxFrames frames; returns the frames read (0 at the end), or -1
    // with the reason in *error. Compressed data comes in whole blocks, which may hold more.
    virtual int64_t Read(std::vector<uint8_t>& bytes, int64_t maxFrames, std::string* error) = 0;

  protected:
    AudioSource(const HostFormat& format, bool passThrough, int64_t frames)
        : format_(format), passThrough_(passThrough), frames_(frames), promisedFrames_(frames) {}
    void SetPromisedFrames(int64_t frames) { promisedFrames_ = frames; }

  private:
    HostFormat format_;
    bool passThrough_;
    int64_t frames_;
    int64_t promisedFrames_;
};

// What makes a layout unconvertible, said the way a user would check it; nullopt when it converts.
std::optional<std::string> LayoutProblem(int64_t channels, int64_t rate);
// The failure of a file without frames, with what its header promised (-1: nothing known).
std::string NoAudioText(int64_t promisedFrames, int64_t rate);

}  // namespace host
