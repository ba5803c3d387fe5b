/*
 * Joins the bytes kept from the last call to the new block, cuts the result back to whole frames
 * and keeps the rest.
 */
#include "audio/frame_aligner.h"

#include <algorithm>
#include <cstring>

clAudioBuffer* clFrameAligner::Align(clAudioBuffer& block, bool final) {
    const std::uint32_t frameBytes =
        std::max<std::uint32_t>(block.Format().Record().nBlockAlign, 1);
    clAudioBuffer* whole = &block;
    if (!kept_.empty()) {
        // Summed in 64 bits, so that a total beyond the 32-bit count is refused before anything
        // changes.
        const std::uint64_t total = std::uint64_t{kept_.size()} + block.Valid();
        if (total > UINT32_MAX) return nullptr;
        const auto bytes = static_cast<std::uint32_t>(total);
        if (!joined_.Assign(static_cast<void*>(nullptr), bytes, block.Format(), false))
            return nullptr;
        std::memcpy(joined_.Data(), kept_.data(), kept_.size());
        if (block.Valid() > 0)
            std::memcpy(joined_.Data() + kept_.size(), block.Data(), block.Valid());
        whole = &joined_;
    }
    const std::uint32_t cut = whole->Valid() % frameBytes;
    // Cleared only now that joined_ holds these bytes. With 4-byte frames, 3 kept and 10 new bytes
    // make 13: 12 go out and 1 is kept.
    kept_.clear();
    if (cut > 0 && !final) {
        const std::uint8_t* tail = whole->Data() + (whole->Valid() - cut);
        kept_.assign(tail, tail + cut);
    }
    whole->SetValid(whole->Valid() - cut);
    return whole;
}
