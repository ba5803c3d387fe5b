#pragma once

// A first-in first-out queue of audio bytes with their format.
//
// Conventions: every count is in bytes. An empty queue may borrow the bytes of the buffer
// appended to it instead of copying them; its user must Compact before the borrowed buffer goes
// away, so that between conversion steps the queue owns everything it holds.

#include <cstdint>
#include <vector>

#include "audio/audio_buffer.h"
#include "audio/cache_line_storage.h"
#include "audio/wave_format.h"

class clByteQueue {
  public:
    static constexpr std::uint32_t kEverything = 0xFFFFFFFF;

    // Adds the buffer's valid bytes at the end; borrows them when the queue is empty and
    // borrowAllowed is set. A buffer with a bit width gives the queue its format.
    void Append(clAudioBuffer& buffer, bool borrowAllowed);
    // The copying form, for buffers that must not be lent.
    void Append(const clAudioBuffer& buffer);
    // Removes up to bytes from the front; the result borrows them and stays valid until the next
    // operation on the queue.
    clAudioBuffer& Take(std::uint32_t bytes);
    // Returns the last bytes taken to the front; false, and no change, when fewer than that
    // many were taken since the queue was last rearranged.
    bool PutBack(std::uint32_t bytes);
    // Makes the queued bytes owned and contiguous from the start of the storage, with room for
    // extraBytes more.
    void Compact(std::uint32_t extraBytes);
    // Forgets the queued bytes; Release also frees the storage.
    void Clear();
    void Release();

    std::uint32_t Available() const { return available_; }
    std::uint32_t ReadPosition() const { return readPosition_; }
    bool IsBorrowed() const { return borrowed_; }
    // The first queued byte.
    const std::uint8_t* Front() const { return Data() + readPosition_; }
    const clWaveFormat& Format() const { return format_; }

  private:
    std::uint8_t* Data() { return borrowed_ ? borrowedData_ : storage_.data(); }
    const std::uint8_t* Data() const { return borrowed_ ? borrowedData_ : storage_.data(); }
    bool GrowStorage(std::uint32_t bytes);
    // lent is the buffer's own bytes when they may be borrowed, else null.
    void Add(const clAudioBuffer& buffer, std::uint8_t* lent);

    clWaveFormat format_;
    AlignedBytes storage_;
    std::uint8_t* borrowedData_ = nullptr;
    std::uint32_t available_ = 0;
    std::uint32_t readPosition_ = 0;
    bool borrowed_ = false;
    clAudioBuffer view_;
};
