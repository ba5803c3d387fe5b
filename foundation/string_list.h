#pragma once
// Ordered list of owned wide strings, each carrying its tag (the item value).
#include <cstdint>

#include "foundation/pointer_list.h"
#include "foundation/wide_string.h"

class StringList {
  public:
    StringList() = default;
    StringList(const StringList& other);
    StringList(StringList&& other) noexcept;
    StringList& operator=(const StringList& other);
    StringList& operator=(StringList&& other) noexcept;
    ~StringList() { Clear(); }

    void Append(const char16_t* text, uint64_t tag = 0);
    void Append(const WideString& text) { Append(text.Text(), text.Tag()); }
    void InsertAt(int64_t index, const char16_t* text);
    void RemoveAt(int64_t index);
    void Clear();
    // One entry per line; a line ends at a carriage return, line feeds right after it are
    // skipped, a lone line feed does not split, and a non-empty rest is the last line.
    void SplitLines(const char16_t* text);

    int64_t Count() const { return entries_.Count(); }
    // Null outside the list.
    const WideString* At(int64_t index) const {
        return static_cast<WideString*>(entries_.At(index));
    }

  private:
    PointerList entries_;
};
