#pragma once

// A block of interleaved samples with its format.
//
// Conventions: every count is in bytes (capacity, valid); frame counts say "frames". A buffer
// either owns its bytes or borrows them from someone else. Borrowed bytes must stay alive and
// writable while the buffer refers to them: the conversion stages convert borrowed blocks in
// place. Copying a borrowing buffer borrows the same bytes; copying an owning one copies them.

#include <cstdint>
#include <vector>

#include "audio/cache_line_storage.h"
#include "audio/wave_format.h"
#include "foundation/resize_options.h"

class clAudioBuffer {
  public:
    clAudioBuffer();
    // An owning copy of size bytes.
    clAudioBuffer(const void* bytes, std::uint32_t size, const clWaveFormat& format);
    clAudioBuffer(const clAudioBuffer& other);
    clAudioBuffer& operator=(const clAudioBuffer& other);
    clAudioBuffer(clAudioBuffer&& other) noexcept;
    clAudioBuffer& operator=(clAudioBuffer&& other) noexcept;
    ~clAudioBuffer();

    // With bytes: borrows them, or copies them into the storage; valid becomes size. Without
    // bytes: storage for size bytes whose contents are undefined; false when that cannot be had.
    bool Assign(void* bytes, std::uint32_t size, const clWaveFormat& format, bool borrow);
    // The copying form, for bytes that must not be written.
    bool Assign(const void* bytes, std::uint32_t size, const clWaveFormat& format);
    // Borrows another buffer's valid bytes and takes its format.
    void Borrow(clAudioBuffer& source);
    // Owned storage of size bytes; Keep preserves the samples present (also borrowed ones),
    // Clear fills everything with silence. False when the storage cannot be had.
    bool Resize(std::uint32_t size, ResizeOptions options);
    // Sets the format and makes room for frames whole frames, with no valid bytes.
    bool Allocate(std::uint32_t frames, const clWaveFormat& format);
    // Releases the storage; the format becomes the all-zero record.
    void Reset();

    const clWaveFormat& Format() const { return format_; }
    clWaveFormat& Format() { return format_; }
    std::uint8_t* Data() { return borrowed_ ? borrowedData_ : storage_.data(); }
    const std::uint8_t* Data() const { return borrowed_ ? borrowedData_ : storage_.data(); }
    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Valid() const { return valid_; }
    // Clamped to the capacity.
    void SetValid(std::uint32_t bytes) { valid_ = bytes < capacity_ ? bytes : capacity_; }
    bool IsBorrowed() const { return borrowed_; }
    // 8-bit samples are unsigned, so their silence is 0x80.
    std::uint8_t SilenceByte() const { return format_.Record().wBitsPerSample == 8 ? 0x80 : 0; }

  private:
    bool TakeStorage(std::uint32_t size);

    clWaveFormat format_;
    AlignedBytes storage_;
    std::uint8_t* borrowedData_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t valid_ = 0;
    bool borrowed_ = false;
};
