#pragma once
// The conversion chain from the host's audio to the PCM the encoder reads, in four stages:
// sample format (width and integer/float), channel count, sample rate, codec stage.
//
// Each stage whose input already matches its target passes the block on without copying it.
// Compressed input (a tag other than integer PCM and float) is decoded first, to the PCM its
// codec yields, because the other stages have no sample layout for it; the decoded PCM then goes
// through every stage like PCM from the host. Blocks may be cut anywhere: the stages see whole
// frames (whole codec blocks), whatever the split, and the last call drops a cut frame.
#include <cstdint>

#include "audio/acm_stage.h"
#include "audio/audio_buffer.h"
#include "audio/channel_mixer.h"
#include "audio/frame_aligner.h"
#include "audio/resample/resampler.h"
#include "audio/wave_format.h"

class clAudioConverter {
  public:
    // False when the chain cannot convert between the formats. The quality flag is accepted for
    // the caller's sake; the chain prepares the same conversion either way.
    bool Configure(const clWaveFormat& input, const clWaveFormat& output, bool quality);
    // Converts one block of the configured conversion (its bytes may be converted in place and
    // its valid count cut back to whole frames); final flushes the stages. On success Output()
    // holds the converted bytes, possibly none, valid until the next call and as long as the
    // block: when no stage had to make new storage, they are the block's own bytes. Without a
    // successful Configure only a block already in the output format passes.
    bool Process(clAudioBuffer& block, const clWaveFormat& output, bool final);
    clAudioBuffer& Output() { return output_; }
    void Reset();

    // The targets of the first three stages for a given input and output.
    static clWaveFormat SampleFormatTarget(const clWaveFormat& input, const clWaveFormat& output);
    // Same tag, bits, rate and channels.
    static bool Equal(const clWaveFormat& a, const clWaveFormat& b);
    // The width of the samples the stages work on: the input's own, or for compressed input the
    // decoded PCM's.
    static std::uint16_t SampleWidth(const clWaveFormat& input);

  private:
    bool ConfigureSamples(const clWaveFormat& input, const clWaveFormat& output);
    bool ProcessSamples(clAudioBuffer& block, const clWaveFormat& output, bool final);
    bool ProcessCodec(clAudioBuffer& source, const clWaveFormat& output, bool final);

    clAudioBuffer output_;
    clAudioBuffer sampleFormat_;
    clFrameAligner aligner_;
    clAcmStage decoder_;
    clChannelMixer mixer_;
    clResampler resampler_;
    clAcmStage acm_;
};
