/*
 * Keeps pointers in one contiguous array that starts in the object's own inline storage and moves
 * to the heap once that is full. Additions go through InsertAt, which calls GrowForOne first;
 * OnHeap tells whether there is a block to free.
 */
#include "foundation/pointer_list.h"

#include <algorithm>
#include <cstring>

PointerList::PointerList(const PointerList& other) {
    *this = other;
}

PointerList& PointerList::operator=(const PointerList& other) {
    if (this == &other) return *this;
    Clear();
    // Copied entry by entry, because other's data_ may point at its own inline storage.
    for (int64_t i = 0; i < other.count_; ++i) Append(other.data_[i]);
    return *this;
}

PointerList::~PointerList() {
    Clear();
}

void PointerList::Clear() {
    if (OnHeap()) delete[] data_;
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
    step_ = kFirstStep;
}

void PointerList::GrowForOne() {
    if (data_ == nullptr) {
        data_ = inline_;
        capacity_ = kInlineEntries;
        return;
    }
    if (count_ < capacity_) return;
    const int64_t step = step_ == 0 ? 1 : step_;
    // A full inline list goes from 16 to 48 entries, then to 112.
    const int64_t capacity = capacity_ + step;
    void** block = new void*[static_cast<size_t>(capacity)];
    std::memcpy(block, data_, static_cast<size_t>(count_) * sizeof(void*));
    if (OnHeap()) delete[] data_;
    data_ = block;
    capacity_ = capacity;
    step_ = std::min(step * 2, kLargestStep);
}

void PointerList::InsertAt(int64_t index, void* pointer) {
    // Must come first: an empty list has no array yet, and the shift below needs one free slot.
    GrowForOne();
    if (index < 0 || index > count_) index = count_;
    std::memmove(data_ + index + 1, data_ + index,
                 static_cast<size_t>(count_ - index) * sizeof(void*));
    data_[index] = pointer;
    ++count_;
}

void PointerList::RemoveAt(int64_t index) {
    if (index < 0 || index >= count_) return;
    std::memmove(data_ + index, data_ + index + 1,
                 static_cast<size_t>(count_ - index - 1) * sizeof(void*));
    --count_;
}
