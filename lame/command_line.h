#pragma once
// The LAME option text built from a settings string and the output format.
#include "audio/wave_format.h"
#include "foundation/wide_string.h"

// The option text; with an output name it carries the raw-input items and ends in
// ` - "name"`. A constant or average bit rate may change the output format's sample rate.
WideString BuildCommandLine(const char16_t* settings, const char16_t* outputName,
                            clWaveFormat& format);
