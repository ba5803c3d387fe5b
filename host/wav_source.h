#pragma once
// WAV and RF64 files read by enchost itself, for builds without libsndfile. Every format goes to
// the plug-in as stored, with the file's own record: PCM, float and G.711 as samples, compressed
// formats (ADPCM, GSM, ...) as their blocks, which the plug-in decodes through the system's
// audio codecs.
#include <memory>
#include <string>

#include "host/audio_source.h"

namespace host {

// nullptr with the reason in *error, worded as AudioSource::Open words it.
std::unique_ptr<AudioSource> OpenWavSource(const std::string& path, std::string* error);

}  // namespace host
