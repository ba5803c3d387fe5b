/*
 * Estimates the encoded size by choosing one bit rate from the settings, constant or variable, and
 * multiplying it by the duration.
 */
#include "plugin/host_queries.h"

#include <array>

#include "settings/bit_rate_tables.h"
#include "settings/settings_string.h"

namespace {

// Table positions are twice the V value, so 8 stands for V 4.
constexpr int32_t kDefaultQualityIndex = 8;

int32_t ConstantRate(const ParsedSettings& parsed) {
    WideString bitRate;
    Lookup(parsed, u"b", bitRate);
    const int32_t kbps = ReadInteger(bitRate);
    // An "abr" key overrides "freeformat". Free-format rates outside 320 to 640 count as 384: 320
    // stays, 700 becomes 384.
    if (!Has(parsed, u"abr") && Has(parsed, u"freeformat"))
        return kbps >= 320 && kbps <= 640 ? kbps : 384;
    uint32_t unusedRate = 0;
    return CheckBitRate(kbps, unusedRate);
}

int32_t VariableRate(const ParsedSettings& parsed) {
    WideString quality;
    int64_t index = kDefaultQualityIndex;
    if (Lookup(parsed, u"V", quality) && !quality.IsEmpty()) {
        // Halves are kept and finer steps cut off: 2.5 gives index 5, and so does 2.7.
        const double doubled = ReadDecimal(quality) * 2.0;
        // Out-of-range values, including those beyond any integer, fall back to the default.
        index = doubled >= 0 && doubled < kVariableRates.size() ? static_cast<int64_t>(doubled)
                                                                : kDefaultQualityIndex;
    }
    return kVariableRates[static_cast<size_t>(index)];
}

}  // namespace

int64_t Estimate(const char16_t* settings, int64_t durationMilliseconds) {
    const ParsedSettings parsed = Parse(settings);
    // A "b" key wins even when "V" is present.
    const bool constant = Has(parsed, u"b") || Has(parsed, u"cbr_only");
    const int32_t kbps = constant ? ConstantRate(parsed) : VariableRate(parsed);
    const int32_t bytesPerSecond = kbps * 125;
    // The 64-bit product wraps on overflow as two's complement does, without undefined behaviour.
    const auto product = static_cast<int64_t>(static_cast<uint64_t>(bytesPerSecond) *
                                              static_cast<uint64_t>(durationMilliseconds));
    // Dividing last keeps part seconds: 128 kbps is 16000 bytes a second, so 2500 ms gives 40000.
    return product / 1000;
}
