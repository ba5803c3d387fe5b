#pragma once
// Owned block of bytes with its usable size, allocated capacity, the count of meaningful bytes
// (used, never above size) and a read position (never above size). Allocation failure leaves an
// empty buffer instead of throwing: callers treat a missing block as their error.
#include <cstddef>
#include <cstdint>

#include "foundation/resize_options.h"

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    // A new block of newSize + extra bytes when the capacity is short (Keep copies what fits);
    // otherwise only the size changes. Clear zeroes the first size bytes. True when a block exists.
    bool Resize(uint64_t newSize, ResizeOptions options, uint64_t extra = 0);
    // Copies count bytes in (a new block only when the capacity is short); used becomes count.
    void Assign(const void* bytes, uint64_t count, uint64_t extra = 0);
    // Appends at the end of the used bytes, growing the block to exactly what is needed.
    bool AppendBytes(const void* bytes, uint64_t count);
    void Free();

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    uint64_t Capacity() const { return capacity_; }
    uint64_t Used() const { return used_; }
    uint64_t Position() const { return position_; }
    void SetUsed(uint64_t used) { used_ = used < size_ ? used : size_; }
    void SetPosition(uint64_t position) { position_ = position < size_ ? position : size_; }

  private:
    void Clamp();

    uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t capacity_ = 0;
    uint64_t used_ = 0;
    uint64_t position_ = 0;
};
