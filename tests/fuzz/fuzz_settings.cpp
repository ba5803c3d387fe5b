// Any settings string, parsed and turned into the LAME option text, its argument vector and a
// size estimate, must neither crash nor read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lame/command_line.h"
#include "platform/posix/command_line_split.h"
#include "plugin/host_queries.h"
#include "settings/settings_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    // Printable bytes make the interesting characters (dashes, quotes, '=') far more frequent.
    if (size % 2 == 1) {
        text.clear();
        for (size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i]);
    }
    const ParsedSettings parsed = Parse(text.c_str());
    WideString name, value;
    for (int64_t i = 0; PairAt(parsed, i, name, value); ++i) {
        ReadInteger(value);
        ReadDecimal(value);
    }
    const uint16_t channels = size > 0 ? static_cast<uint16_t>(data[0] % 3) : 2;
    const uint32_t rates[] = {8000, 11025, 22050, 44100, 48000, 96000};
    clWaveFormat format;
    format.Set(WaveFormatRecord{kWaveTagPcm, channels, rates[size % 6], 0, 0, 16, 0});
    const WideString output(u"/tmp/out \"-\" --x.mp3");
    const WideString optionText = BuildCommandLine(text.c_str(), output.Text(), format);
    if (!platform::CommandLineArguments(optionText.View(), output.View())) __builtin_trap();
    clWaveFormat dialogFormat;
    dialogFormat.Set(WaveFormatRecord{kWaveTagPcm, 2, 44100, 0, 0, 16, 0});
    BuildCommandLine(text.c_str(), nullptr, dialogFormat);
    Estimate(text.c_str(), static_cast<int64_t>(size) * 1000);
    return 0;
}
