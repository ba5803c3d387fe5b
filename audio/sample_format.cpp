#include "audio/sample_format.h"

#include <algorithm>

#include "audio/sample_accessor.h"

bool ConvertSampleFormat(clAudioBuffer& destination, clAudioBuffer& source, std::uint16_t bits,
                         bool toFloat) {
    const clWaveFormat& from = source.Format();
    const std::uint16_t tag = toFloat ? kWaveTagFloat : kWaveTagPcm;
    // A compressed block of the same width travels on unchanged for the codec stage to decode;
    // reading its bytes as samples would only relabel them.
    const bool compressed = !from.IsPcmOrFloat();
    if (from.Record().wBitsPerSample == bits && (from.EffectiveTag() == tag || compressed)) {
        destination.Borrow(source);
        return true;
    }
    if (!from.CanChangeWidthTo(bits)) return false;

    clWaveFormat to = from;
    to.SetBits(bits);
    to.SetSampleType(toFloat ? clWaveFormat::SampleType::Float : clWaveFormat::SampleType::Pcm);
    // Without a layout on either side the result would be silence or stale bytes, not audio.
    if (SampleKindOf(to) == SampleKind::None || SampleKindOf(from) == SampleKind::None)
        return false;

    const std::uint32_t channels = from.Record().nChannels;
    const std::uint32_t frames = source.Valid() / from.BytesPerSample() / std::max(channels, 1u);
    const clSampleAccessor reader(source);
    if (bits > from.Record().wBitsPerSample) {
        if (!destination.Allocate(frames, to)) return false;
    } else {
        // Every write lands at or before the byte it replaces, so ascending order is safe.
        destination.Assign(static_cast<void*>(source.Data()), source.Valid(), to, true);
    }
    destination.SetValid(channels * to.BytesPerSample() * frames);

    const clSampleAccessor writer(destination);
    const std::size_t samples = std::size_t{channels} * frames;
    for (std::size_t i = 0; i < samples; ++i) writer.WriteInt32(i, reader.ReadInt32(i));
    return true;
}
