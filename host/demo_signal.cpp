#include "host/demo_signal.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace host {
namespace {

constexpr int kRate = 44100;

struct Voice {
    double frequency;
    double pan;  // 0 left .. 1 right
};

// C4, E4, G4 and C5 spread across the stereo field, so both channels carry their own mix.
constexpr Voice kChord[] = {{261.63, 0.2}, {329.63, 0.8}, {392.00, 0.4}, {523.25, 0.6}};

// A soft attack and release, so the demo starts and ends without clicks.
double Envelope(double t, double seconds) {
    const double attack = std::min(t / 0.05, 1.0);
    const double release = std::min((seconds - t) / 0.5, 1.0);
    return std::max(0.0, std::min(attack, release));
}

}  // namespace

bool WriteDemoSignal(const std::string& path, double seconds, std::string* error) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        *error = sf_strerror(nullptr);
        return false;
    }
    const auto frames = static_cast<sf_count_t>(seconds * kRate);
    std::vector<float> block(2 * static_cast<size_t>(kRate));
    bool ok = true;
    for (sf_count_t start = 0; start < frames && ok; start += kRate) {
        const sf_count_t count = std::min<sf_count_t>(kRate, frames - start);
        for (sf_count_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(start + i) / kRate;
            double left = 0, right = 0;
            for (const Voice& voice : kChord) {
                const double sample = 0.18 * std::sin(2 * std::numbers::pi * voice.frequency * t) *
                                      Envelope(t, seconds);
                left += sample * (1 - voice.pan);
                right += sample * voice.pan;
            }
            block[static_cast<size_t>(2 * i)] = static_cast<float>(left);
            block[static_cast<size_t>(2 * i + 1)] = static_cast<float>(right);
        }
        ok = sf_writef_float(file, block.data(), count) == count;
    }
    if (!ok) *error = sf_strerror(file);
    sf_close(file);
    return ok;
}

}  // namespace host
