#pragma once
// UTF-16 text that owns its storage.
//
// Conventions used throughout the plug-in:
//  - Count() is the number of 16-bit units *including* the terminating NUL, so an empty string has
//    a count of 1; Length() is Count() - 1.
//  - Positions are 1-based. kMeasure (-12345) passed as a count means "measure the NUL-terminated
//    text"; passed as a position it means "the last character".
//  - Texts of up to 127 units live in the inline area and cost no allocation.
//  - The tag is a user value that travels with the text when a string is copied.
//  - Surrogate pairs get no special handling: positions and lengths count units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class WideString {
  public:
    static constexpr int32_t kMeasure = -12345;
    static constexpr int32_t kInlineUnits = 128;

    WideString();
    WideString(const char16_t* text);  // NOLINT: implicit on purpose, texts pass as strings
    WideString(std::u16string_view text);
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    ~WideString();

    // Copies count units including the terminator (0 or kMeasure: measure); the last unit copied
    // becomes NUL. A null text empties the string. The old text is not kept when a new block is
    // needed, and that block is exactly count units.
    void Assign(const char16_t* text, int32_t count = kMeasure);
    // Ensures room for units without keeping the text.
    void Reserve(int32_t units);
    // Ensures room for units, keeping the text; a new block gets units + extra.
    void Grow(int32_t units, int32_t extra);
    void Append(const char16_t* text);
    void Append(const WideString& text) { Append(text.Text()); }
    void Append(char16_t unit);
    // Inserts a non-empty text before position 1 .. Count() (Count() appends).
    void Insert(const char16_t* text, int32_t position);
    void DropRight(int32_t n);
    void Clear() { Assign(nullptr); }

    char16_t CharAt(int32_t position) const;
    WideString Substring(int32_t from, int32_t to) const;
    // -1, 0 or 1. limit > 0: first limit units; -1: the length of other; 0: no limit. fold folds
    // only the ASCII letters A-Z. A null other compares as smaller.
    int Compare(const char16_t* other, int32_t limit = 0, bool fold = false) const;
    bool Equals(const char16_t* text) const;
    bool EqualsIgnoreCase(const char16_t* text) const;
    bool StartsWith(const char16_t* text) const { return Compare(text, -1) == 0; }
    // 1-based position of the first occurrence at or after from, 0 for none (or an empty pattern).
    int32_t Find(const char16_t* pattern, int32_t from = 1) const;
    // Each replacement is inserted once and never searched again.
    void ReplaceAll(const char16_t* pattern, const char16_t* replacement);
    // Up to and including the last path separator ('\' or '/'); the whole text when there is none.
    WideString Folder() const;

    // The system's 8-bit text is UTF-8. Invalid sequences become U+FFFD.
    static WideString FromNarrow(const char* text);
    // An owned UTF-8 copy, valid until the string changes or the next call.
    const char* Narrow();

    const char16_t* Text() const { return data_; }
    std::u16string_view View() const { return {data_, static_cast<size_t>(count_ - 1)}; }
    int32_t Count() const { return count_; }
    int32_t Length() const { return count_ - 1; }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ <= 1; }
    uint64_t Tag() const { return tag_; }
    void SetTag(uint64_t tag) { tag_ = tag; }

    // Units of a NUL-terminated text, 0 for null.
    static int32_t Measure(const char16_t* text);

  private:
    bool OnHeap() const { return data_ != inline_; }
    void ReleaseBlock();
    void TakeBlock(int32_t units);

    char16_t* data_;
    int32_t count_ = 1;
    int32_t capacity_ = kInlineUnits;
    uint64_t tag_ = 0;
    std::unique_ptr<char[]> narrow_;
    size_t narrowSize_ = 0;
    char16_t inline_[kInlineUnits];
};

// ASCII-only case folding, as every comparison of names and values in the plug-in uses.
constexpr char16_t FoldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}
