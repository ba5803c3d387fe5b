#pragma once
// Growable list of untyped pointers with inline room for 16 entries. The list does not own what
// its entries point to. Growth: a full list takes capacity + step entries, and the step then
// doubles up to 500000, so after the inline room it grows by 32, 64, 128, ...
#include <cstdint>

class PointerList {
  public:
    static constexpr int64_t kInlineEntries = 16;
    static constexpr int64_t kFirstStep = 32;
    static constexpr int64_t kLargestStep = 500000;

    PointerList() = default;
    PointerList(const PointerList& other);
    PointerList& operator=(const PointerList& other);
    ~PointerList();

    void Append(void* pointer) { InsertAt(-1, pointer); }
    // An index of -1 or beyond the count appends.
    void InsertAt(int64_t index, void* pointer);
    // An index outside the list is ignored.
    void RemoveAt(int64_t index);
    void Clear();

    void* At(int64_t index) const { return index >= 0 && index < count_ ? data_[index] : nullptr; }
    int64_t Count() const { return count_; }
    int64_t Capacity() const { return capacity_; }
    int64_t Step() const { return step_; }

  private:
    void GrowForOne();
    bool OnHeap() const { return data_ != nullptr && data_ != inline_; }

    void** data_ = nullptr;
    int64_t count_ = 0;
    int64_t capacity_ = 0;
    int64_t step_ = kFirstStep;
    void* inline_[kInlineEntries] = {};
};
