#pragma once

// The inner loops of the rate converter's polyphase stages, for lanes of one or two adjacent
// channels (two travel together through the FFT stage as one complex block).
//
// Conventions: `work` holds one plane per channel of the lane, `plane` doubles apart; `carry`
// blocks are interleaved by the lane width; the history and the output scratch are interleaved
// by the stream's channel count. Positions are sample indices
// into the history (up) or frame indices into the decimation input (down).

#include <cstddef>
#include <cstdint>

#include "audio/resampler_design.h"

// Up-sampling: `count` outputs of the interpolation stage into `work`, starting at sample
// `first` of the history; `phase` walks the order and step tables and is advanced.
void InterpolateBlock(const double* history, int channels, int width, std::int64_t first,
                      const PolyphaseTable& table, int& phase, double* work, std::ptrdiff_t plane,
                      int count);

// Down-sampling: one output per position b = first, first + step, ... while b < limit, read from
// `carry` and written to output[p * channels + firstChannel ...]; returns the outputs made.
int DecimateBlock(const double* carry, int width, std::int64_t first, std::int64_t limit,
                  const PolyphaseTable& table, int& phase, double* output, int channels,
                  int firstChannel);
