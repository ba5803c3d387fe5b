/*
 * Keeps a block of bytes together with its format, either in storage_ or through a pointer to
 * bytes owned elsewhere; borrowed_ decides which of them Data() returns. The Assign forms set up
 * either state, while a successful Resize or Allocate ends in the owning one. The limit for valid_
 * is capacity_ and not the size of storage_, which may be left larger by an earlier block.
 */
#include "audio/audio_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

clAudioBuffer::clAudioBuffer() = default;

clAudioBuffer::clAudioBuffer(const void* bytes, std::uint32_t size, const clWaveFormat& format) {
    Assign(bytes, size, format);
}

// Memberwise copying is enough because Data() looks up the owned storage on each call instead of
// keeping a pointer into it.
clAudioBuffer::clAudioBuffer(const clAudioBuffer& other) = default;
clAudioBuffer& clAudioBuffer::operator=(const clAudioBuffer& other) = default;

clAudioBuffer::clAudioBuffer(clAudioBuffer&& other) noexcept
    : format_(other.format_),
      storage_(std::move(other.storage_)),
      borrowedData_(other.borrowedData_),
      capacity_(other.capacity_),
      valid_(other.valid_),
      borrowed_(other.borrowed_) {
    // The source must not go on referring to borrowed bytes or counting bytes it has handed over.
    other.Reset();
}

clAudioBuffer& clAudioBuffer::operator=(clAudioBuffer&& other) noexcept {
    // Without this test a self-move would end in Reset and lose the contents.
    if (this == &other) return *this;
    format_ = other.format_;
    storage_ = std::move(other.storage_);
    borrowedData_ = other.borrowedData_;
    capacity_ = other.capacity_;
    valid_ = other.valid_;
    borrowed_ = other.borrowed_;
    other.Reset();
    return *this;
}

clAudioBuffer::~clAudioBuffer() = default;

// At least one byte is asked for, so that Data() is not null even for a block of size 0.
bool clAudioBuffer::TakeStorage(std::uint32_t size) {
    // Contents are dropped rather than carried over: every caller overwrites them.
    const std::size_t needed = std::max<std::size_t>(size, 1);
    if (storage_.size() >= needed) return true;
    try {
        storage_.clear();
        storage_.resize(needed);
        return true;
    } catch (const std::bad_alloc&) {
        storage_ = {};
        return false;
    }
}

bool clAudioBuffer::Assign(void* bytes, std::uint32_t size, const clWaveFormat& format,
                           bool borrow) {
    // The two forms call each other but cannot loop: this one passes on only non-null bytes, the
    // other only null.
    if (bytes != nullptr && !borrow) return Assign(static_cast<const void*>(bytes), size, format);
    format_ = format;
    borrowed_ = bytes != nullptr;
    borrowedData_ = static_cast<std::uint8_t*>(bytes);
    const bool ok = borrowed_ || TakeStorage(size);
    capacity_ = ok ? size : 0;
    valid_ = capacity_;
    return ok;
}

bool clAudioBuffer::Assign(const void* bytes, std::uint32_t size, const clWaveFormat& format) {
    if (bytes == nullptr) return Assign(static_cast<void*>(nullptr), size, format, false);
    format_ = format;
    borrowed_ = false;
    borrowedData_ = nullptr;
    // The bytes may lie in the storage itself, so the storage never shrinks under them.
    try {
        if (storage_.size() < size) storage_.resize(size);
    } catch (const std::bad_alloc&) {
        capacity_ = valid_ = 0;
        return false;
    }
    // The source may overlap the start of the storage, which memcpy does not allow.
    if (size > 0) std::memmove(storage_.data(), bytes, size);
    capacity_ = valid_ = size;
    return true;
}

void clAudioBuffer::Borrow(clAudioBuffer& source) {
    // Borrowing from itself would make an owning buffer treat its own storage as someone else's.
    if (&source == this) return;
    Assign(static_cast<void*>(source.Data()), source.Valid(), source.Format(), true);
}

bool clAudioBuffer::Resize(std::uint32_t size, ResizeOptions options) {
    const bool keep = HasOption(options, ResizeOptions::Keep);
    try {
        if (borrowed_ && keep && valid_ > 0) {
            AlignedBytes owned;
            ResizeBytes(owned, size, 0);
            const std::uint32_t kept = std::min(valid_, size);
            if (kept > 0) std::memcpy(owned.data(), borrowedData_, kept);
            storage_ = std::move(owned);
        } else {
            ResizeBytes(storage_, size, keep ? storage_.size() : 0);
        }
    } catch (const std::bad_alloc&) {
        storage_ = {};
        borrowed_ = false;
        capacity_ = valid_ = 0;
        return false;
    }
    borrowed_ = false;
    borrowedData_ = nullptr;
    capacity_ = size;
    // With Keep, 300 valid bytes become 200 when resized to 200 and stay 300 when resized to 500.
    valid_ = keep ? std::min(valid_, capacity_) : 0;
    // The silence byte depends on format_, so the format has to be set before a Resize with Clear.
    if (HasOption(options, ResizeOptions::Clear) && !storage_.empty())
        std::memset(storage_.data(), SilenceByte(), storage_.size());
    return true;
}

bool clAudioBuffer::Allocate(std::uint32_t frames, const clWaveFormat& format) {
    format_ = format;
    const WaveFormatRecord& record = format.Record();
    // Computed in 64 bits because 2 channels of 4 bytes and 600,000,000 frames make 4,800,000,000
    // bytes, which a 32-bit count would wrap instead of refusing.
    const std::uint64_t bytes =
        std::uint64_t{record.nChannels} * format.BytesPerSample() * std::uint64_t{frames};
    if (bytes > UINT32_MAX) return false;
    return Resize(static_cast<std::uint32_t>(bytes), ResizeOptions::None);
}

void clAudioBuffer::Reset() {
    format_ = clWaveFormat();
    storage_ = {};
    borrowedData_ = nullptr;
    capacity_ = valid_ = 0;
    borrowed_ = false;
}
