#include "audio/byte_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

bool clByteQueue::GrowStorage(std::uint32_t bytes) {
    // A reserve of a tenth keeps steady streaming from reallocating on every block, and doubling
    // keeps a queue filled block by block from reallocating (and copying) for each of them.
    try {
        if (storage_.size() < bytes) {
            ResizeBytes(storage_, bytes, storage_.size(),
                        std::max(std::size_t{bytes} + bytes / 10, 2 * storage_.capacity()));
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void clByteQueue::Append(clAudioBuffer& buffer, bool borrowAllowed) {
    Add(buffer, borrowAllowed ? buffer.Data() : nullptr);
}

void clByteQueue::Append(const clAudioBuffer& buffer) {
    Add(buffer, nullptr);
}

void clByteQueue::Add(const clAudioBuffer& buffer, std::uint8_t* lent) {
    if (buffer.Format().Record().wBitsPerSample != 0) format_ = buffer.Format();
    const std::uint32_t bytes = buffer.Valid();
    if (bytes == 0) return;
    if (available_ > 0) {
        Compact(bytes);
        if (available_ > UINT32_MAX - bytes || !GrowStorage(available_ + bytes)) return;
        std::memcpy(storage_.data() + available_, buffer.Data(), bytes);
    } else if (lent != nullptr) {
        borrowedData_ = lent;
        borrowed_ = true;
    } else {
        borrowed_ = false;
        borrowedData_ = nullptr;
        if (!GrowStorage(bytes)) return;
        std::memcpy(storage_.data(), buffer.Data(), bytes);
    }
    available_ += bytes;
    readPosition_ = 0;
}

clAudioBuffer& clByteQueue::Take(std::uint32_t bytes) {
    const std::uint32_t taken = std::min(available_, bytes);
    view_.Assign(static_cast<void*>(Data() + readPosition_), taken, format_, true);
    available_ -= taken;
    readPosition_ += taken;
    return view_;
}

bool clByteQueue::PutBack(std::uint32_t bytes) {
    if (bytes > readPosition_) return false;
    readPosition_ -= bytes;
    available_ += bytes;
    return true;
}

void clByteQueue::Compact(std::uint32_t extraBytes) {
    if (available_ == 0) {
        // Nothing is held; what remains of a borrowed buffer must not be referred to later.
        if (borrowed_) Clear();
        return;
    }
    if (borrowed_) {
        const std::uint64_t room = std::uint64_t{available_} + extraBytes;
        if (room > UINT32_MAX || !GrowStorage(static_cast<std::uint32_t>(room))) {
            Clear();  // safer to lose the bytes than to keep pointing at memory we do not own
            return;
        }
        std::memcpy(storage_.data(), borrowedData_ + readPosition_, available_);
        borrowed_ = false;
        borrowedData_ = nullptr;
    } else if (readPosition_ != 0) {
        std::memmove(storage_.data(), storage_.data() + readPosition_, available_);
    }
    readPosition_ = 0;
}

void clByteQueue::Clear() {
    available_ = 0;
    readPosition_ = 0;
    borrowed_ = false;
    borrowedData_ = nullptr;
    view_.Reset();
}

void clByteQueue::Release() {
    Clear();
    storage_ = {};
}
