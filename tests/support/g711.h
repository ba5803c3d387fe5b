#pragma once
// G.711 written out from the standard, independently of the plug-in's codec layer: the decoded
// value of every code, and an encoder that picks the code nearest to a sample.
#include <cstdint>
#include <cstdlib>
#include <vector>

// A-law magnitudes in 13-bit units (steps of 2 from 1 in the first two segments, doubling per
// segment after), mu-law magnitudes (2m + 33) * 2^e - 33 in 14-bit units, both scaled to 16 bits.
inline int ALawValue(int code) {
    const int e = code ^ 0x55;
    const int segment = (e >> 4) & 7;
    const int mantissa = e & 15;
    const int magnitude = segment == 0 ? 2 * mantissa + 1 : (2 * mantissa + 33) << (segment - 1);
    return (e & 0x80) ? magnitude * 8 : -magnitude * 8;
}

inline int MuLawValue(int code) {
    const int e = ~code & 0xFF;
    const int magnitude = ((2 * (e & 15) + 33) << ((e >> 4) & 7)) - 33;
    return (e & 0x80) ? -magnitude * 4 : magnitude * 4;
}

// The code whose value lies nearest to a 16-bit sample: what an ideal G.711 encoder sends.
inline std::uint8_t EncodeG711(int (*value)(int), int sample) {
    int best = 0;
    for (int code = 1; code < 256; ++code) {
        if (std::abs(value(code) - sample) < std::abs(value(best) - sample)) best = code;
    }
    return static_cast<std::uint8_t>(best);
}
