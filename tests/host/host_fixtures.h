#pragma once
// Real files for the host tests: a temporary folder, signals written with libsndfile (on
// Windows, which has no libsndfile here, WAV files written by support/wav_signal.h), and
// enchost run in-process against the built plug-in.
#ifdef _WIN32
#include "wav_signal.h"
#else
#include <sndfile.h>
#include <stdlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/commands.h"
#include "support/mp3_decoder.h"
#include "support/stand_in_lame.h"

namespace host_test {

class TempFolder {
  public:
    TempFolder() {
#ifdef _WIN32
        static std::atomic<int> count{0};
        path_ =
            std::filesystem::temp_directory_path() /
            ("enchost-test-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(count++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "enchost-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const {
        return (path_ / name).string();
    }
    const std::filesystem::path& Path() const {
        return path_;
    }

  private:
    std::filesystem::path path_;
};

// Sample value of channel c at frame i, in -1..1.
using Signal = std::function<double(int64_t frame, int channel)>;

// A sine per channel, each at its own frequency, so a channel can be told from the others.
inline Signal TonePerChannel(int rate, double amplitude = 0.5) {
    return [rate, amplitude](int64_t frame, int channel) {
        const double frequency = 440.0 * (channel + 1);
        return amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(frame) / rate);
    };
}

#ifdef _WIN32
inline bool WriteSignal(const std::string& path, int format, int channels, int rate, int64_t frames,
                        const Signal& signal) {
    return WriteWavSignal(path, format, channels, rate, frames, signal);
}
#else
// False when libsndfile cannot write that format.
inline bool WriteSignal(const std::string& path, int format, int channels, int rate, int64_t frames,
                        const Signal& signal) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    std::vector<double> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = signal(i, c);
    }
    // Integer files get left-justified 32-bit samples, which libsndfile narrows by shifting, so
    // -1 is full scale and any multiple of 2^-(bits-1) is stored exactly.
    const int subtype = format & SF_FORMAT_SUBMASK;
    const bool integer = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 ||
                         subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                         subtype == SF_FORMAT_PCM_32;
    sf_count_t written = 0;
    if (integer) {
        std::vector<int> ints(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            ints[i] = static_cast<int>(
                std::clamp(std::lround(samples[i] * 2147483648.0), -2147483648L, 2147483647L));
        }
        written = sf_writef_int(file, ints.data(), frames);
    } else {
        written = sf_writef_double(file, samples.data(), frames);
    }
    sf_close(file);
    return written == frames;
}

#endif

struct Decoded {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    int64_t Frames() const {
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
};

#ifdef _WIN32
// What the WAV writer wrote.
inline Decoded DecodeFile(const std::string& path) {
    const WavSignal read = ReadWavSignal(path);
    Decoded decoded;
    decoded.ok = read.ok;
    decoded.rate = read.rate;
    decoded.channels = read.channels;
    decoded.samples = read.samples;
    return decoded;
}
#else
// Any file libsndfile reads.
inline Decoded DecodeFile(const std::string& path) {
    Decoded decoded;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return decoded;
    decoded.rate = info.samplerate;
    decoded.channels = info.channels;
    std::vector<float> chunk(4096 * static_cast<size_t>(info.channels));
    for (sf_count_t got; (got = sf_readf_float(file, chunk.data(), 4096)) > 0;) {
        decoded.samples.insert(decoded.samples.end(), chunk.begin(),
                               chunk.begin() + got * info.channels);
    }
    sf_close(file);
    decoded.ok = true;
    return decoded;
}
#endif

// An MP3 file decoded with libmpg123, gapless: cut to the input's length where the file's info
// frame gives LAME's delay and padding.
inline Decoded DecodeMp3File(const std::string& path) {
    const DecodedAudio audio = DecodeMp3(ReadWholeFile(path));
    Decoded decoded;
    decoded.ok = audio.ok;
    decoded.rate = static_cast<int>(audio.rate);
    decoded.channels = audio.channels;
    decoded.samples = audio.samples;
    return decoded;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A copy of the built plug-in in folder beside a stand-in LAME, a shell script, so that a test
// decides how "LAME" behaves. Returns the copy's path.
inline std::string PluginWithStandInLame(const TempFolder& folder, const std::string& script) {
    const std::string plugin = folder / kPluginFileName;
    if (!std::filesystem::exists(plugin)) std::filesystem::copy_file(MP3_PLUGIN_PATH, plugin);
    std::filesystem::create_directories(folder / "mp3 (Lame)");
    WriteStandIn(folder.Path() / "mp3 (Lame)" / "lame", script);
    return plugin;
}

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

// enchost with these arguments, loading the built plug-in unless the arguments name another.
inline HostRun RunHost(std::vector<std::string> arguments, bool withPlugin = true) {
    if (withPlugin) {
        arguments.push_back("--plugin");
        arguments.push_back(MP3_PLUGIN_PATH);
    }
    std::ostringstream out, err;
    HostRun run;
    run.status = host::RunEnchost(arguments, host::Console{out, err, false});
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace host_test
