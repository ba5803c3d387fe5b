#pragma once

// The second stage of the conversion chain: changes the channel count of a block between any two
// counts from 1 to 8 with mix matrices derived from a fixed table of speaker layouts.
//
// Conventions: channel counts and channel numbers are 1-based (channel 1 is the first interleaved
// sample of a frame); speaker positions are numbered 1 to 8 as in SpeakerPosition. The layout is
// chosen by the channel count alone; an extensible format's channel mask is not consulted.

#include <array>
#include <cstdint>
#include <span>

#include "audio/audio_buffer.h"

enum SpeakerPosition : int {
    kSpeakerLeft = 1,
    kSpeakerRight,
    kSpeakerCenter,
    kSpeakerSubWoofer,
    kSpeakerBackLeft,
    kSpeakerBackRight,
    kSpeakerSideLeft,
    kSpeakerSideRight,
};

struct clMixTerm {
    int inputChannel;  // 1-based
    double coefficient;
};

class clChannelMixer {
  public:
    static constexpr int kMaxChannels = 8;

    // Computes the matrices of all 56 ordered pairs of different counts.
    void BuildTable();
    bool HasTable() const { return tableBuilt_; }
    // The coefficient of the built table from an input to an output speaker position; 0 where
    // either position is absent from its layout or the counts are not a pair.
    double Coefficient(int inputCount, int outputCount, int inputPosition,
                       int outputPosition) const;

    // Makes the pair current (building the table first if needed) and fills the term lists;
    // counts outside 1..8, or equal counts, leave no current pair.
    void Select(int inputCount, int outputCount);
    bool HasPair() const { return inputCount_ != 0; }
    // The non-zero terms of a 1-based output channel of the current pair, in ascending order of
    // input speaker position.
    std::span<const clMixTerm> Terms(int outputChannel) const;

    // Mixes the source's whole frames to channels channels into Output(). Down-mixing runs in
    // place on the source's bytes, which Output() then borrows; up-mixing allocates. False for a
    // count outside 1..8, a source with no sample layout or a failed allocation.
    bool Process(clAudioBuffer& source, std::uint16_t channels);
    clAudioBuffer& Output() { return output_; }
    // No current pair; the table stays.
    void Reset();

  private:
    using Matrix = std::array<std::array<double, kMaxChannels>, kMaxChannels>;  // [in][out]

    const Matrix& Entry(int inputCount, int outputCount) const;
    void MixFrames(clAudioBuffer& source, std::uint32_t frames, int channels);

    std::array<Matrix, kMaxChannels * kMaxChannels> table_{};
    bool tableBuilt_ = false;
    int inputCount_ = 0;
    int outputCount_ = 0;
    std::array<std::array<clMixTerm, kMaxChannels>, kMaxChannels> terms_{};
    std::array<int, kMaxChannels> termCounts_{};
    std::array<double, kMaxChannels> scratch_{};
    clAudioBuffer output_;
};
