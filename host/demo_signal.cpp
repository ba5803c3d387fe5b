#include "host/demo_signal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

namespace host {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;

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

void PutLittleEndian(std::vector<char>& bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutTag(std::vector<char>& bytes, std::string_view tag) {
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

// The canonical 44-byte header of 16-bit PCM.
std::vector<char> Header(uint32_t frames) {
    const uint32_t dataBytes = frames * kChannels * kBytesPerSample;
    std::vector<char> header;
    PutTag(header, "RIFF");
    PutLittleEndian(header, 36 + dataBytes, 4);
    PutTag(header, "WAVEfmt ");
    PutLittleEndian(header, 16, 4);
    PutLittleEndian(header, 1, 2);  // PCM
    PutLittleEndian(header, kChannels, 2);
    PutLittleEndian(header, kRate, 4);
    PutLittleEndian(header, kRate * kChannels * kBytesPerSample, 4);
    PutLittleEndian(header, kChannels * kBytesPerSample, 2);
    PutLittleEndian(header, 8 * kBytesPerSample, 2);
    PutTag(header, "data");
    PutLittleEndian(header, dataBytes, 4);
    return header;
}

// Scaled and rounded in single precision, as the demo was first written through libsndfile, so
// that the file stays the same byte for byte.
void PutSample(std::vector<char>& bytes, double value) {
    const auto sample = static_cast<int16_t>(std::lrint(static_cast<float>(value) * 32767.0f));
    PutLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
}

}  // namespace

// Written with the standard library alone, so that the benchmarks make it on every system.
bool WriteDemoSignal(const std::string& path, double seconds, std::string* error) {
    const auto frames = static_cast<uint32_t>(seconds * kRate);
    const std::u8string name(path.begin(), path.end());
    std::ofstream file(std::filesystem::path(name), std::ios::binary | std::ios::trunc);
    if (!file) {
        *error = std::strerror(errno);
        return false;
    }
    const std::vector<char> header = Header(frames);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> block;
    for (uint32_t start = 0; start < frames && file; start += kRate) {
        const uint32_t count = std::min<uint32_t>(kRate, frames - start);
        block.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(start + i) / kRate;
            double left = 0, right = 0;
            for (const Voice& voice : kChord) {
                const double sample = 0.18 * std::sin(2 * std::numbers::pi * voice.frequency * t) *
                                      Envelope(t, seconds);
                left += sample * (1 - voice.pan);
                right += sample * voice.pan;
            }
            PutSample(block, left);
            PutSample(block, right);
        }
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    file.flush();
    if (!file) *error = std::strerror(errno);
    return static_cast<bool>(file);
}

}  // namespace host

