/*
 * Derives mix matrices from speaker layouts and applies them to interleaved samples. The table is
 * filled once, at the latest by the first valid Select: a rule sets each coefficient by speaker
 * position, then a second pass balances each output. Select flattens the chosen matrix into term
 * lists that name channels instead of positions, so the sample loop meets only non-zero
 * coefficients. Process selects again only when the pair of counts changes; the lists, the scratch
 * frame and the output buffer are members that each call reuses.
 */
#include "audio/channel_mixer.h"

#include <algorithm>

#include "audio/sample_accessor.h"

namespace {

constexpr int kMax = clChannelMixer::kMaxChannels;

// For each channel count, the 1-based channel that carries each speaker position (0: absent).
// Columns: Left, Right, Center, Sub-woofer, Back Left, Back Right, Side Left, Side Right.
constexpr int kLayouts[kMax + 1][kMax + 1] = {
    {},
    {0, 0, 0, 1, 0, 0, 0, 0, 0},  // Mono
    {0, 1, 2, 0, 0, 0, 0, 0, 0},  // Stereo
    {0, 1, 2, 0, 3, 0, 0, 0, 0},  // 2.1
    {0, 1, 2, 0, 0, 3, 4, 0, 0},  // Quadraphonic
    {0, 1, 2, 3, 0, 4, 5, 0, 0},  // Surround
    {0, 1, 2, 3, 4, 5, 6, 0, 0},  // 5.1 Surround
    {0, 1, 2, 3, 4, 5, 6, 7, 0},  // 7 Channel
    {0, 1, 2, 3, 4, 5, 6, 7, 8},  // 7.1 Theater
};

constexpr double kHalfPower = 0.7071067811865476;      // 1 / sqrt(2)
constexpr double kHalfPowerRest = 0.2928932188134524;  // 1 - 1 / sqrt(2)
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kWeightFloor = 0.44;  // no averaging weight goes lower

bool Has(int count, int position) {
    return kLayouts[count][position] != 0;
}

bool InRange(int count) {
    return count >= 1 && count <= kMax;
}

double AveragingWeight(int inputCount) {
    return std::max(kWeightFloor, 1.0 / inputCount);
}

double UpMix(int a, int b, int c, int d, double x) {
    if (c == d) return 1.0;
    // An input with its own output stays out of outputs that have their own input. Stereo to
    // quadraphonic keeps Right out of Left, but 2.1 to Surround, which has no sub-woofer, lets the
    // sub-woofer into Left.
    if (Has(a, d) && Has(b, c)) return 0.0;
    // A back or side output without an input of its own takes just the front channel of its side.
    if (d == kSpeakerBackLeft || d == kSpeakerSideLeft) return c == kSpeakerLeft ? kHalfPower : 0;
    if (d == kSpeakerBackRight || d == kSpeakerSideRight) {
        return c == kSpeakerRight ? kHalfPower : 0.0;
    }
    return x;
}

// A back or side input may only feed its own side.
bool FeedsOwnSide(int c, int d) {
    switch (c) {
        case kSpeakerBackLeft:
            return d == kSpeakerLeft;
        case kSpeakerBackRight:
            return d == kSpeakerRight;
        // A side input may also feed the back output of its side: 7.1 to 5.1 sends Side Left to
        // both Left and Back Left.
        case kSpeakerSideLeft:
            return d == kSpeakerLeft || d == kSpeakerBackLeft;
        case kSpeakerSideRight:
            return d == kSpeakerRight || d == kSpeakerBackRight;
        default:
            return true;
    }
}

// For 5.1 to stereo, Left becomes 0.7071 Left + 0.44 Center + 0.44 Sub-woofer - 0.44 Back Left.
// Right has an output of its own and Back Right is on the other side, so both give 0.
double DownMix(int a, int b, int c, int d, double x) {
    if (c == d) {
        if (b != 1) x = kHalfPower;
    } else {
        x = Has(b, c) ? 0.0 : std::max(kWeightFloor, kHalfPowerRest / (a - b));
    }
    // Rear channels are folded in out of phase.
    if (c >= kSpeakerBackLeft && c != d) x = -x;
    // Mono is exempt, since its single output has no side and both rear channels must reach it.
    if (c != d && b != 1 && !FeedsOwnSide(c, d)) x = 0.0;
    // Center keeps its full level and takes in no other input. This has to follow the general
    // weights, which it overrides.
    if (d == kSpeakerCenter && b != 1) {
        if (c == kSpeakerCenter) return 1.0;
        if (Has(b, kSpeakerCenter)) return 0.0;
    }
    if (b == 1 && (c == kSpeakerLeft || c == kSpeakerRight)) return x * kSqrt2;
    return x;
}

// The coefficient from input position c of layout a to output position d of layout b.
double Rule(int a, int b, int c, int d) {
    if (a == 1) return 1.0;
    const double x = AveragingWeight(a);
    // A sub-woofer output takes its own input alone if there is one. Otherwise the general rules
    // fill it: stereo to 2.1 gives it 0.5 of each side.
    if (d == kSpeakerSubWoofer) {
        if (c == kSpeakerSubWoofer) return 1.0;
        if (Has(a, kSpeakerSubWoofer)) return 0.0;
    }
    return a < b ? UpMix(a, b, c, d, x) : DownMix(a, b, c, d, x);
}

int EntryIndex(int a, int b) {
    return (a - 1) * kMax + (b - 1);
}

}  // namespace

void clChannelMixer::BuildTable() {
    for (int a = 1; a <= kMax; ++a) {
        for (int b = 1; b <= kMax; ++b) {
            if (a == b) continue;
            Matrix& matrix = table_[EntryIndex(a, b)];
            for (int d = 1; d <= kMax; ++d) {
                if (!Has(b, d)) continue;
                for (int c = 1; c <= kMax; ++c)
                    matrix[c - 1][d - 1] = Has(a, c) ? Rule(a, b, c, d) : 0;
                // Balance each output: few contributors are all added in phase, a lone full-scale
                // contributor is kept, shared ones are lowered, and no output is left empty.
                const int contributors = static_cast<int>(
                    std::count_if(matrix.begin(), matrix.end(),
                                  [d](const auto& row) { return row[d - 1] != 0; }));
                // Quadraphonic to stereo has two contributors per output, so the back channel's
                // -0.44 becomes +0.44. Quadraphonic to 2.1 leaves the sub-woofer with none, so all
                // four inputs feed it at 0.44.
                for (int c = 1; c <= kMax; ++c) {
                    if (!Has(a, c)) continue;
                    double& cell = matrix[c - 1][d - 1];
                    if (contributors <= 3 && cell < 0) cell = -cell;
                    if (contributors > 1 && cell == 1.0) cell = kHalfPower;
                    if (contributors == 0) cell = AveragingWeight(a);
                }
            }
        }
    }
    tableBuilt_ = true;
}

const clChannelMixer::Matrix& clChannelMixer::Entry(int inputCount, int outputCount) const {
    return table_[EntryIndex(inputCount, outputCount)];
}

double clChannelMixer::Coefficient(int inputCount, int outputCount, int inputPosition,
                                   int outputPosition) const {
    const bool valid = InRange(inputCount) && InRange(outputCount) && inputCount != outputCount &&
                       InRange(inputPosition) && InRange(outputPosition);
    return valid ? Entry(inputCount, outputCount)[inputPosition - 1][outputPosition - 1] : 0.0;
}

void clChannelMixer::Select(int inputCount, int outputCount) {
    // Resetting first means that a refused pair leaves none current instead of the previous one,
    // and that the term counts below start from 0.
    Reset();
    if (!InRange(inputCount) || !InRange(outputCount) || inputCount == outputCount) return;
    if (!tableBuilt_) BuildTable();
    inputCount_ = inputCount;
    outputCount_ = outputCount;
    const Matrix& matrix = Entry(inputCount, outputCount);
    for (int d = 1; d <= kMax; ++d) {
        const int output = kLayouts[outputCount][d];
        if (output == 0) continue;
        int& count = termCounts_[output - 1];
        for (int c = 1; c <= kMax; ++c) {
            const double coefficient = matrix[c - 1][d - 1];
            if (Has(inputCount, c) && coefficient != 0) {
                // Stereo to quadraphonic: output channel 3, Back Left, gets the single term {1,
                // 0.7071}.
                terms_[output - 1][count++] = clMixTerm{kLayouts[inputCount][c], coefficient};
            }
        }
    }
}

std::span<const clMixTerm> clChannelMixer::Terms(int outputChannel) const {
    if (outputChannel < 1 || outputChannel > outputCount_) return {};
    return {terms_[outputChannel - 1].data(),
            static_cast<std::size_t>(termCounts_[outputChannel - 1])};
}

void clChannelMixer::Reset() {
    inputCount_ = outputCount_ = 0;
    termCounts_.fill(0);
}

bool clChannelMixer::Process(clAudioBuffer& source, std::uint16_t channels) {
    const clWaveFormat& from = source.Format();
    const int sourceChannels = from.Record().nChannels;
    // Equal counts need no matrix and would fail the pair check below, so they are passed on
    // first.
    if (sourceChannels == channels) {
        output_.Borrow(source);
        return true;
    }
    if (inputCount_ != sourceChannels || outputCount_ != channels) Select(sourceChannels, channels);
    if (!HasPair() || SampleKindOf(from) == SampleKind::None) return false;

    // Bytes after the last whole frame are dropped: 1003 bytes of two-byte 5.1 samples give 501
    // samples, 83 frames and, as stereo, 332 bytes.
    const std::uint32_t frames = source.Valid() / from.BytesPerSample() / sourceChannels;
    clWaveFormat to = from;
    to.SetChannels(channels);
    // Up-mixing in place would overwrite unread input: the first stereo frame mixed to 5.1 would
    // cover the next two.
    if (channels > sourceChannels) {
        if (!output_.Allocate(frames, to)) return false;
    } else {
        // A whole frame is read before any of its outputs is written, and the output frame is
        // the smaller one, so writes never overtake reads.
        output_.Assign(static_cast<void*>(source.Data()), source.Valid(), to, true);
    }
    output_.SetValid(channels * to.BytesPerSample() * frames);
    MixFrames(source, frames, sourceChannels);
    return true;
}

void clChannelMixer::MixFrames(clAudioBuffer& source, std::uint32_t frames, int sourceChannels) {
    const clSampleAccessor reader(source);
    const clSampleAccessor writer(output_);
    std::size_t in = 0;
    std::size_t out = 0;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        // This copy is what in-place down-mixing relies on, as reader and writer then address the
        // same bytes.
        for (int c = 0; c < sourceChannels; ++c) scratch_[c] = reader.ReadNormalized(in++);
        for (int o = 0; o < outputCount_; ++o) {
            double sum = 0.0;
            for (int t = 0; t < termCounts_[o]; ++t) {
                sum += terms_[o][t].coefficient * scratch_[terms_[o][t].inputChannel - 1];
            }
            writer.WriteNormalized(out++, sum);
        }
    }
}
