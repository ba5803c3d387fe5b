#pragma once

// The first stage of the conversion chain: a block's bit width and integer/float type.

#include <cstdint>

#include "audio/audio_buffer.h"

// Converts the valid whole frames of source to bits per sample, float or integer PCM, through the
// integer path (narrowing truncates). An unchanged block, or a compressed one of that width, is
// borrowed; a conversion that does not widen runs in place on the source's bytes, which
// destination then borrows; widening allocates. False when the conversion is not supported: a
// width change from a compressed format, a target or a source with no sample layout, or a failed
// allocation. destination must not be source.
bool ConvertSampleFormat(clAudioBuffer& destination, clAudioBuffer& source, std::uint16_t bits,
                         bool toFloat);
