/*
 * Prepares and runs a chain of conversion stages for one pair of formats. Configure derives the
 * format after each stage and sets the stages up with it; Process then sends every block along the
 * same path, through ProcessSamples and ProcessCodec, with each stage reading the output of the
 * one before. Both sides derive the sample format with SampleFormatTarget, so what was prepared
 * and what is run agree. A failing stage ends the call, and the later stages do not see that
 * block.
 */
#include "audio/audio_converter.h"

#include "audio/sample_accessor.h"
#include "audio/sample_format.h"

// Configure and Process share this test, so a pair for which no stage was prepared also bypasses
// them all.
bool clAudioConverter::Equal(const clWaveFormat& a, const clWaveFormat& b) {
    const WaveFormatRecord& x = a.Record();
    const WaveFormatRecord& y = b.Record();
    return a.EffectiveTag() == b.EffectiveTag() && x.wBitsPerSample == y.wBitsPerSample &&
           x.nSamplesPerSec == y.nSamplesPerSec && x.nChannels == y.nChannels;
}

std::uint16_t clAudioConverter::SampleWidth(const clWaveFormat& input) {
    return input.IsPcmOrFloat() ? input.Record().wBitsPerSample : clAcmStage::kDecodedBits;
}

clWaveFormat clAudioConverter::SampleFormatTarget(const clWaveFormat& input,
                                                  const clWaveFormat& output) {
    clWaveFormat target(input);
    // Compressed outputs may state fewer than 8 bits, which is no sample width. For 24-bit PCM to
    // a 4-bit codec format the samples stay 24-bit here, and the codec stage narrows them to 16.
    if (output.Record().wBitsPerSample >= 8) target.SetBits(output.Record().wBitsPerSample);
    if (output.EffectiveTag() == kWaveTagFloat)
        target.SetSampleType(clWaveFormat::SampleType::Float);
    if (input.EffectiveTag() == kWaveTagFloat && output.EffectiveTag() != kWaveTagFloat) {
        target.SetSampleType(clWaveFormat::SampleType::Pcm);
    }
    return target;
}

void clAudioConverter::Reset() {
    aligner_.Clear();
    decoder_.Reset();
    mixer_.Reset();
    resampler_.Reset();
    acm_.Reset();
}

bool clAudioConverter::Configure(const clWaveFormat& input, const clWaveFormat& output, bool) {
    // Done before the equality test, so that equal formats also leave no stream or queued bytes of
    // an earlier conversion behind.
    Reset();
    if (Equal(input, output)) return true;
    if (input.IsPcmOrFloat()) return ConfigureSamples(input, output);
    const clWaveFormat decoded = clAcmStage::DecodedFormat(input);
    return decoder_.Open(input, decoded) && ConfigureSamples(decoded, output);
}

bool clAudioConverter::ConfigureSamples(const clWaveFormat& input, const clWaveFormat& output) {
    // Stages will run on the samples, and a width without a sample layout would make each of
    // them fail on every block: refuse it now rather than encode silence.
    if (SampleKindOf(input) == SampleKind::None) return false;
    const clWaveFormat sampleTarget = SampleFormatTarget(input, output);
    if (!input.CanChangeWidthTo(sampleTarget.Record().wBitsPerSample)) return false;
    clWaveFormat channelTarget(sampleTarget);
    channelTarget.SetChannels(output.Record().nChannels);
    const uint16_t from = sampleTarget.Record().nChannels, to = channelTarget.Record().nChannels;
    // The limits matter only when channels are mixed; equal counts are not refused here, however
    // large.
    if (from != to) {
        if (from < 1 || from > clChannelMixer::kMaxChannels || to < 1 ||
            to > clChannelMixer::kMaxChannels)
            return false;
        mixer_.BuildTable();
    }
    // For 48000 Hz stereo float to 44100 Hz mono 16-bit PCM, the formats run from stereo 16-bit
    // PCM to mono and then to 44100 Hz. Tag and rate then match the output, so the codec stage
    // opens no stream.
    clWaveFormat rateTarget(channelTarget);
    rateTarget.SetRate(output.Record().nSamplesPerSec);
    if (!resampler_.Setup(channelTarget, output.Record().nSamplesPerSec)) return false;
    return acm_.Open(rateTarget, output);
}

bool clAudioConverter::Process(clAudioBuffer& block, const clWaveFormat& output, bool final) {
    if (Equal(block.Format(), output)) {
        output_.Borrow(block);
        return true;
    }
    clAudioBuffer* whole = aligner_.Align(block, final);
    if (whole == nullptr) return false;
    if (whole->Format().IsPcmOrFloat()) return ProcessSamples(*whole, output, final);
    if (!decoder_.Process(*whole, clAcmStage::DecodedFormat(whole->Format()), final)) return false;
    // Reached even when the decoder yields no bytes yet, so that the later stages still receive
    // the final flag.
    return ProcessSamples(decoder_.Output(), output, final);
}

bool clAudioConverter::ProcessSamples(clAudioBuffer& block, const clWaveFormat& output,
                                      bool final) {
    // Derived from the block's own format, which for compressed input is already that of the
    // decoded PCM.
    const clWaveFormat sampleTarget = SampleFormatTarget(block.Format(), output);
    if (!ConvertSampleFormat(sampleFormat_, block, sampleTarget.Record().wBitsPerSample,
                             sampleTarget.EffectiveTag() == kWaveTagFloat)) {
        return false;
    }
    if (!mixer_.Process(sampleFormat_, output.Record().nChannels)) return false;
    if (!resampler_.Process(mixer_.Output(), final)) return false;
    return ProcessCodec(resampler_.Output(), output, final);
}

bool clAudioConverter::ProcessCodec(clAudioBuffer& source, const clWaveFormat& output, bool final) {
    if (!acm_.Process(source, output, final)) return false;
    // The codec stage's result lives as long as this call's: there is nothing to copy it for.
    output_.Borrow(acm_.Output());
    return true;
}
