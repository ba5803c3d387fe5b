/*
 * Manages one malloc block and the counters that describe it. A block is replaced when its
 * capacity is short and reused otherwise. Resize and Assign end by clamping, so used and position
 * stay within the size.
 */
#include "foundation/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept {
    *this = std::move(other);
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    // Without this test a self-move would free its own block.
    if (this == &other) return *this;
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    used_ = std::exchange(other.used_, 0);
    position_ = std::exchange(other.position_, 0);
    return *this;
}

ByteBuffer::~ByteBuffer() {
    Free();
}

void ByteBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = used_ = position_ = 0;
}

void ByteBuffer::Clamp() {
    used_ = std::min(used_, size_);
    position_ = std::min(position_, size_);
}

bool ByteBuffer::Resize(uint64_t newSize, ResizeOptions options, uint64_t extra) {
    if (data_ == nullptr || capacity_ < newSize) {
        // At least one byte, because malloc(0) may return null and look like a failure.
        const uint64_t total = std::max<uint64_t>(newSize + extra, 1);
        auto* block = static_cast<uint8_t*>(std::malloc(total));
        if (block != nullptr && HasOption(options, ResizeOptions::Keep) && data_ != nullptr) {
            std::memcpy(block, data_, std::min(size_, total));
        }
        // The old block goes even if malloc failed, leaving an empty buffer.
        std::free(data_);
        data_ = block;
        size_ = capacity_ = block != nullptr ? newSize + extra : 0;
    } else {
        // With a capacity of 128, a resize to 100 keeps the block and its bytes.
        size_ = newSize;
    }
    if (HasOption(options, ResizeOptions::Clear) && data_ != nullptr) std::memset(data_, 0, size_);
    Clamp();
    return data_ != nullptr;
}

void ByteBuffer::Assign(const void* bytes, uint64_t count, uint64_t extra) {
    const uint64_t total = count + extra;
    if (data_ == nullptr || capacity_ < total) {
        std::free(data_);
        data_ = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(total, 1)));
        capacity_ = data_ != nullptr ? total : 0;
    }
    size_ = data_ != nullptr ? total : 0;
    Clamp();
    // With null bytes only the room is made.
    if (data_ != nullptr && bytes != nullptr) {
        std::memcpy(data_, bytes, count);
        used_ = count;
    }
}

bool ByteBuffer::AppendBytes(const void* bytes, uint64_t count) {
    if (count == 0) return true;
    // Kept because a failed Resize sets used_ to 0. With 10 used and 6 to add, the size becomes
    // 16.
    const uint64_t used = used_;
    if (!Resize(used + count, ResizeOptions::Keep)) return false;
    std::memcpy(data_ + used, bytes, count);
    used_ = used + count;
    return true;
}
