// Opening inputs in builds without libsndfile: enchost's own WAV and RF64 reader takes them all.
#include "host/audio_source.h"
#include "host/wav_source.h"

namespace host {

std::unique_ptr<AudioSource> AudioSource::Open(const std::string& path, std::string* error) {
    return OpenWavSource(path, error);
}

}  // namespace host
