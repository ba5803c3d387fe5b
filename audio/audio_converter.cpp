#include "audio/audio_converter.h"

#include "audio/sample_accessor.h"
#include "audio/sample_format.h"

namespace {

bool IsSampleLayout(const clWaveFormat& format) {
    const uint16_t tag = format.EffectiveTag();
    return tag == kWaveTagPcm || tag == kWaveTagFloat;
}

bool IsSupportedWidthChange(const clWaveFormat& from, const clWaveFormat& to) {
    const uint16_t bits = to.Record().wBitsPerSample;
    const bool integerWidth = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return IsSampleLayout(from) &&
           (integerWidth || (from.EffectiveTag() == kWaveTagFloat && bits == 64));
}

}  // namespace

bool clAudioConverter::Equal(const clWaveFormat& a, const clWaveFormat& b) {
    const WaveFormatRecord& x = a.Record();
    const WaveFormatRecord& y = b.Record();
    return a.EffectiveTag() == b.EffectiveTag() && x.wBitsPerSample == y.wBitsPerSample &&
           x.nSamplesPerSec == y.nSamplesPerSec && x.nChannels == y.nChannels;
}

bool clAudioConverter::IsCompressed(const clWaveFormat& format) {
    return !IsSampleLayout(format);
}

std::uint16_t clAudioConverter::SampleWidth(const clWaveFormat& input) {
    return IsCompressed(input) ? clAcmStage::kDecodedBits : input.Record().wBitsPerSample;
}

clWaveFormat clAudioConverter::SampleFormatTarget(const clWaveFormat& input,
                                                  const clWaveFormat& output) {
    clWaveFormat target(input);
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
    mixerNeedsSetup_ = true;
    resamplerNeedsSetup_ = true;
}

bool clAudioConverter::Configure(const clWaveFormat& input, const clWaveFormat& output, bool) {
    outputFormat_ = output;
    Reset();
    if (Equal(input, output)) return true;
    if (!IsCompressed(input)) return ConfigureSamples(input, output);
    const clWaveFormat decoded = clAcmStage::DecodedFormat(input);
    return decoder_.Open(input, decoded) && ConfigureSamples(decoded, output);
}

bool clAudioConverter::ConfigureSamples(const clWaveFormat& input, const clWaveFormat& output) {
    // Stages will run on the samples, and a width without a sample layout would make each of
    // them fail on every block: refuse it now rather than encode silence.
    if (SampleKindOf(input) == SampleKind::None) return false;
    const clWaveFormat sampleTarget = SampleFormatTarget(input, output);
    if (input.Record().wBitsPerSample != sampleTarget.Record().wBitsPerSample &&
        !IsSupportedWidthChange(input, sampleTarget)) {
        return false;
    }
    clWaveFormat channelTarget(sampleTarget);
    channelTarget.SetChannels(output.Record().nChannels);
    const uint16_t from = sampleTarget.Record().nChannels, to = channelTarget.Record().nChannels;
    if (from != to) {
        if (from < 1 || from > clChannelMixer::kMaxChannels || to < 1 ||
            to > clChannelMixer::kMaxChannels)
            return false;
        mixer_.BuildTable();
    }
    clWaveFormat rateTarget(channelTarget);
    rateTarget.SetRate(output.Record().nSamplesPerSec);
    if (!resampler_.Setup(channelTarget, output.Record().nSamplesPerSec)) return false;
    if (!acm_.Open(rateTarget, output)) return false;
    mixerNeedsSetup_ = resamplerNeedsSetup_ = false;
    return true;
}

bool clAudioConverter::Process(clAudioBuffer& block, const clWaveFormat& output, bool final) {
    if (Equal(block.Format(), output)) {
        output_.Borrow(block);
        return true;
    }
    clAudioBuffer* whole = aligner_.Align(block, final);
    if (whole == nullptr) return false;
    if (!IsCompressed(whole->Format())) return ProcessSamples(*whole, output, final);
    if (!decoder_.Process(*whole, clAcmStage::DecodedFormat(whole->Format()), final)) return false;
    return ProcessSamples(decoder_.Output(), output, final);
}

bool clAudioConverter::ProcessSamples(clAudioBuffer& block, const clWaveFormat& output,
                                      bool final) {
    const clWaveFormat sampleTarget = SampleFormatTarget(block.Format(), output);
    if (!ConvertSampleFormat(sampleFormat_, block, sampleTarget.Record().wBitsPerSample,
                             sampleTarget.EffectiveTag() == kWaveTagFloat)) {
        return false;
    }
    if (mixerNeedsSetup_ && block.Format().Record().nChannels != output.Record().nChannels) {
        mixer_.BuildTable();
        mixerNeedsSetup_ = false;
    }
    if (!mixer_.Process(sampleFormat_, output.Record().nChannels)) return false;
    if (resamplerNeedsSetup_) {
        if (!resampler_.Setup(mixer_.Output().Format(), output.Record().nSamplesPerSec))
            return false;
        resamplerNeedsSetup_ = false;
    }
    if (!resampler_.Process(mixer_.Output(), final)) return false;
    return ProcessCodec(resampler_.Output(), output, final);
}

bool clAudioConverter::ProcessCodec(const clAudioBuffer& source, const clWaveFormat& output,
                                    bool final) {
    if (!codecInput_.Assign(source.Data(), source.Valid(), source.Format())) return false;
    if (!acm_.Process(codecInput_, output, final)) return false;
    clAudioBuffer& converted = acm_.Output();
    return output_.Assign(converted.Data(), converted.Valid(), converted.Format());
}
