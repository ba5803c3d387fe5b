// Any 68 bytes a host can hand over as its format record, byte for byte: read as Begin reads it,
// described as the error lines do, made plain as the codec stage does, changed as the output
// format is, then the chain configured from it to integer PCM and one block converted.
// Nothing may crash, read or write out of bounds, or break the record's own rules. Raw bytes
// reach every tag, sub-format, count and extra byte, which records built from plausible fields
// never do, and without a LAME to start each run is quick.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/audio_converter.h"
#include "audio/wave_format.h"
#include "plugin/exports.h"

namespace {

void Expect(bool holds) {
    if (!holds) __builtin_trap();
}

// One line, its labels in order, the sub-format only for an extensible record.
void CheckDescription(const clWaveFormat& format) {
    const WideString text = format.Describe();
    const std::u16string_view line = text.View();
    Expect(line.starts_with(u"Format Tag: "));
    Expect(line.find(u"  CB Size: ") != std::u16string_view::npos);
    Expect((line.find(u"  Extensible Sub-Format: ") != std::u16string_view::npos) ==
           format.IsExtensible());
    Expect(line.find_first_of(u"\r\n") == std::u16string_view::npos);
}

// Integer PCM of a width and channel count that one more byte chooses, as the settings do. The
// rate is brought into LAME's range only when that byte says so: designing a rate converter
// takes milliseconds, and the converter's own tests cover its rates.
clWaveFormat TargetFor(const clWaveFormat& input, uint8_t choice) {
    static constexpr uint16_t kBits[] = {0, 8, 16, 24, 32};
    const WaveFormatRecord& in = input.Record();
    uint16_t bits = kBits[choice % 5];
    if (bits == 0) bits = std::min<uint16_t>(clAudioConverter::SampleWidth(input), 32);
    const uint16_t channels = choice & 0x10 ? 1 : std::min<uint16_t>(in.nChannels, 2);
    const uint32_t rate =
        choice & 0x40 ? std::clamp<uint32_t>(in.nSamplesPerSec, 8000, 192000) : in.nSamplesPerSec;
    clWaveFormat target;
    target.Set(WaveFormatRecord{kWaveTagPcm, channels, rate, 0, 0, bits, 0});
    return target;
}

void Convert(const clWaveFormat& input, uint8_t choice) {
    const clWaveFormat output = TargetFor(input, choice);
    clAudioConverter chain;
    if (!chain.Configure(input, output, true)) return;
    // A few frames: enough for every stage to run, few enough to keep runs short.
    const uint32_t frameBytes = input.Record().nBlockAlign;
    const uint32_t frames =
        std::max<uint32_t>(1, std::min<uint32_t>(1 + choice / 4, 65536 / frameBytes));
    std::vector<uint8_t> silence(size_t{frames} * frameBytes, 0);
    clAudioBuffer block(silence.data(), static_cast<uint32_t>(silence.size()), input);
    chain.Process(block, output, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HostFormatRecord host{};
    std::memcpy(host.bytes, data, std::min(size, sizeof host.bytes));
    const uint8_t choice = size > sizeof host.bytes ? data[sizeof host.bytes] : 0;
    uint16_t cbSize;
    std::memcpy(&cbSize, host.bytes + 16, sizeof cbSize);

    clWaveFormat format;
    const bool fits = sizeof(WaveFormatRecord) + cbSize <= sizeof host.bytes;
    Expect(format.SetFromBytes(host.bytes, sizeof host.bytes) == fits);
    if (!fits) return 0;
    const WaveFormatRecord& record = format.Record();
    Expect(record.cbSize == cbSize && format.RecordBytes() == sizeof(WaveFormatRecord) + cbSize);
    Expect(std::memcmp(&record + 1, host.bytes + sizeof(WaveFormatRecord), cbSize) == 0);
    Expect(record.nBlockAlign != 0 && record.nAvgBytesPerSec != 0);
    CheckDescription(format);

    clWaveFormat plain = format;
    if (plain.ToPlain()) {
        Expect(!plain.IsExtensible() && plain.Record().wFormatTag == format.EffectiveTag());
        Expect(plain.Record().cbSize == cbSize - kWaveExtensibleExtraBytes);
        CheckDescription(plain);
    }

    clWaveFormat changed = format;
    changed.SetChannels(static_cast<uint16_t>(choice % 3));
    changed.SetBits(static_cast<uint16_t>(8 * (choice % 5)));
    changed.SetSampleType(choice & 0x20 ? clWaveFormat::SampleType::Float
                                        : clWaveFormat::SampleType::Pcm);
    changed.SetRate(record.nSamplesPerSec / 2);
    Expect(changed.IsExtensible() == format.IsExtensible());
    CheckDescription(changed);

    Convert(format, choice);
    return 0;
}
