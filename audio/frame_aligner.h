#pragma once

// Hosts cut their blocks anywhere, also inside a frame, but every stage of the chain converts
// whole frames only: a cut frame would shift every later sample into the wrong channel or byte.
// The aligner keeps the bytes of a frame cut at a block's end and puts them in front of the
// next block, so that any split of a stream reaches the stages as the same run of frames.
//
// Conventions: counts are bytes; a frame is the format's nBlockAlign bytes (for compressed
// input, one codec block), 0 counting as 1.

#include <cstdint>
#include <vector>

#include "audio/audio_buffer.h"

class clFrameAligner {
  public:
    // The whole frames of the kept bytes followed by the block's valid bytes: the block itself,
    // its valid count cut back, when nothing was kept, else the aligner's own buffer (valid until
    // the next call). The cut frame at the end is kept for the next call; on the final call it is
    // dropped, as a part of a frame is no sample of every channel. Null, with nothing changed,
    // when the storage cannot be had.
    clAudioBuffer* Align(clAudioBuffer& block, bool final);
    // Forgets the kept bytes.
    void Clear() { kept_.clear(); }
    std::uint32_t Kept() const { return static_cast<std::uint32_t>(kept_.size()); }

  private:
    std::vector<std::uint8_t> kept_;
    clAudioBuffer joined_;
};
