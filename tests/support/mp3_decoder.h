/*
 * DecodeMp3 feeds the whole stream to one mpg123 handle, then reads until the status is neither OK
 * nor a new format, gathering rate, channel count and samples in a DecodedAudio. Frames and At
 * then address the samples by frame and channel. ReadWholeFile supplies the bytes of a stream on
 * disk.
 */
#pragma once
// Decodes an MP3 stream with libmpg123 into interleaved float samples, to check what LAME made.
#include <mpg123.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct DecodedAudio {
    bool ok = false;
    long rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0;
    }
    // Not bounds-checked; in stereo, frame 3 of channel 1 is samples[3 * 2 + 1], the eighth float.
    float At(size_t frame, int channel) const {
        return samples[frame * static_cast<size_t>(channels) + channel];
    }
};

inline DecodedAudio DecodeMp3(const std::vector<uint8_t>& stream) {
    DecodedAudio audio;
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised) return audio;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr) return audio;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
    mpg123_open_feed(handle);
    mpg123_feed(handle, stream.data(), stream.size());
    std::vector<unsigned char> chunk(1 << 16);
    for (;;) {
        size_t done = 0;
        const int status = mpg123_read(handle, chunk.data(), chunk.size(), &done);
        if (status == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(handle, &audio.rate, &audio.channels, &encoding);
        }
        // The read that ends the loop can still deliver bytes, so they are appended before its
        // status is checked.
        const auto* floats = reinterpret_cast<const float*>(chunk.data());
        audio.samples.insert(audio.samples.end(), floats, floats + done / sizeof(float));
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(handle);
    // Any other status ends the loop, so this says a format was seen, not that the stream was
    // intact.
    audio.ok = audio.rate > 0 && audio.channels > 0;
    return audio;
}

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}
