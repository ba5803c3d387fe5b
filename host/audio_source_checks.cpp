/*
 * Turns an input's channel count, sample rate and frame count into the text that says why it
 * cannot be converted.
 */
#include "host/audio_source.h"

#include <cstdio>

namespace host {
namespace {

// The plug-in's channel mixer takes 1 to 8 channels.
constexpr int kMaxChannels = 8;

// Dividing as doubles keeps the fraction: 66150 frames at 44100 Hz give "1.5 s". The rate must not
// be 0, which NoAudioText checks before calling.
std::string Seconds(int64_t frames, int64_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(frames) / static_cast<double>(rate));
    return text;
}

}  // namespace

// No value means the layout is accepted. Channels are checked first, so 0 channels at 0 Hz reports
// the channels alone.
std::optional<std::string> LayoutProblem(int64_t channels, int64_t rate) {
    if (channels < 1 || channels > kMaxChannels) {
        return "has " + std::to_string(channels) + " channels; 1 to " +
               std::to_string(kMaxChannels) + " are supported";
    }
    if (rate <= 0) return "its sample rate is " + std::to_string(rate) + " Hz";
    return std::nullopt;
}

std::string NoAudioText(int64_t promisedFrames, int64_t rate) {
    return promisedFrames > 0 && rate > 0
               ? "holds no audio, though its header promises " + Seconds(promisedFrames, rate)
               : "holds no audio";
}

}  // namespace host
