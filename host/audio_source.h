#pragma once
// One input file opened with libsndfile, delivering its audio as bytes in the layout of Format().
#include <cstdint>
#include <memory>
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
    // with the reason in *error.
    virtual int64_t Read(std::vector<uint8_t>& bytes, int64_t maxFrames, std::string* error) = 0;

  protected:
    AudioSource(const HostFormat& format, bool passThrough, int64_t frames)
        : format_(format), passThrough_(passThrough), frames_(frames), promisedFrames_(frames) {}

  private:
    HostFormat format_;
    bool passThrough_;
    int64_t frames_;
    int64_t promisedFrames_;
};

}  // namespace host
