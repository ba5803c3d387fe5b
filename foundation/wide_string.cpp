/*
 * Implements a string whose text sits in the inline array or in a heap block, with data_ pointing
 * at whichever is in use; comparing that pointer with inline_ decides whether there is anything to
 * delete. Edits make room first, then move units and update count_, which must keep covering the
 * terminator. Growing preserves the text, while reserving and assigning may discard it. Searches
 * work on a zero-based view and convert to 1-based positions at the edges.
 */
#include "foundation/wide_string.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/utf8.h"

namespace {
constexpr size_t kUnit = sizeof(char16_t);
}

int32_t WideString::Measure(const char16_t* text) {
    if (text == nullptr) return 0;
    return static_cast<int32_t>(std::char_traits<char16_t>::length(text));
}

// The other constructors delegate here, so storage is already a valid empty string when they
// assign or reserve.
WideString::WideString() : data_(inline_) {
    inline_[0] = 0;
}

WideString::WideString(const char16_t* text) : WideString() {
    Assign(text);
}

WideString::WideString(std::u16string_view text) : WideString() {
    // Room is made before copying because Reserve may switch data_ to a new block.
    Reserve(static_cast<int32_t>(text.size()) + 1);
    std::copy(text.begin(), text.end(), data_);
    data_[text.size()] = 0;
    count_ = static_cast<int32_t>(text.size()) + 1;
}

WideString::WideString(const WideString& other) : WideString() {
    Assign(other.data_, other.count_);
    tag_ = other.tag_;
}

WideString::WideString(WideString&& other) noexcept : WideString() {
    *this = std::move(other);
}

WideString& WideString::operator=(const WideString& other) {
    if (this != &other) {
        Assign(other.data_, other.count_);
        tag_ = other.tag_;
    }
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    if (this == &other) return *this;
    ReleaseBlock();
    // A heap block changes owner without copying; inline text has to be copied, as it lives inside
    // the other object. Either way the source ends up empty and inline, so its destructor cannot
    // delete the block again.
    if (other.OnHeap()) {
        data_ = other.data_;
        capacity_ = other.capacity_;
        other.data_ = other.inline_;
        other.capacity_ = kInlineUnits;
    } else {
        std::memcpy(inline_, other.inline_, static_cast<size_t>(other.count_) * kUnit);
    }
    count_ = other.count_;
    tag_ = other.tag_;
    other.count_ = 1;
    other.inline_[0] = 0;
    return *this;
}

WideString::~WideString() {
    ReleaseBlock();
}

void WideString::ReleaseBlock() {
    if (OnHeap()) delete[] data_;
    data_ = inline_;
    capacity_ = kInlineUnits;
}

// Overwrites data_ without freeing it, so callers release the old block first.
void WideString::TakeBlock(int32_t units) {
    units = std::max(units, 1);
    if (units <= kInlineUnits) {
        data_ = inline_;
        capacity_ = kInlineUnits;
        return;
    }
    data_ = new char16_t[static_cast<size_t>(units)];
    capacity_ = units;
}

void WideString::Assign(const char16_t* text, int32_t count) {
    narrow_.reset();
    narrowSize_ = 0;
    if (text == nullptr) {
        data_[0] = 0;
        count_ = 1;
        return;
    }
    if (count == 0 || count == kMeasure || count < 0) count = Measure(text) + 1;
    if (capacity_ < count) {
        // The text may live in the block being released.
        std::u16string copy(text, static_cast<size_t>(count));
        ReleaseBlock();
        TakeBlock(count);
        std::memcpy(data_, copy.data(), static_cast<size_t>(count) * kUnit);
    } else {
        // Source and destination may overlap when the text is a part of this string, hence
        // memmove.
        std::memmove(data_, text, static_cast<size_t>(count) * kUnit);
    }
    // With a count of 3, "abcd" becomes "ab": the third unit copied gives way to the terminator.
    data_[count - 1] = 0;
    count_ = count;
}

void WideString::Reserve(int32_t units) {
    if (capacity_ >= units) return;
    ReleaseBlock();
    TakeBlock(units);
    data_[0] = 0;
    count_ = 1;
}

void WideString::Grow(int32_t units, int32_t extra) {
    if (capacity_ >= units) return;
    const int32_t capacity = units + extra;
    char16_t* block = new char16_t[static_cast<size_t>(capacity)];
    // The copy must precede ReleaseBlock, which frees the old text. It includes the terminator.
    std::memcpy(block, data_, static_cast<size_t>(count_) * kUnit);
    ReleaseBlock();
    data_ = block;
    capacity_ = capacity;
}

void WideString::Append(const char16_t* text) {
    const int32_t length = Measure(text);
    if (length == 0) return;
    // The text may be this string's own, which Grow may move.
    std::u16string copy(text, static_cast<size_t>(length));
    narrow_.reset();
    // The sum is the new count. Appending 10 units to a count of 121 needs 131, over the inline
    // 128, so a block of 156 is allocated.
    Grow(count_ - 1 + length + 1, 25);
    // Starts on the old terminator; a new one is written after the count is updated.
    std::memcpy(data_ + count_ - 1, copy.data(), static_cast<size_t>(length) * kUnit);
    count_ += length;
    data_[count_ - 1] = 0;
}

void WideString::Append(char16_t unit) {
    const char16_t text[2] = {unit, 0};
    if (unit == 0) return;
    Append(text);
}

void WideString::Insert(const char16_t* text, int32_t position) {
    const int32_t length = Measure(text);
    if (length == 0 || position < 1 || position > count_) return;
    std::u16string copy(text, static_cast<size_t>(length));
    narrow_.reset();
    Grow(count_ + length, 32);
    // Computed after Grow, which may have replaced the block.
    char16_t* at = data_ + position - 1;
    // The tail moves with its terminator, so none is written afterwards. Inserting "XY" at 3 in
    // "abcd" shifts three units (c, d and NUL) and gives "abXYcd".
    std::memmove(at + length, at, static_cast<size_t>(count_ - position + 1) * kUnit);
    std::memcpy(at, copy.data(), static_cast<size_t>(length) * kUnit);
    count_ += length;
}

void WideString::DropRight(int32_t n) {
    if (n <= 0) return;
    narrow_.reset();
    // Dropping the whole length or more leaves a count of 1, the empty string.
    count_ = n >= Length() ? 1 : count_ - n;
    data_[count_ - 1] = 0;
}

char16_t WideString::CharAt(int32_t position) const {
    // On an empty string this gives position 0, which the range check turns into a NUL result.
    if (position == kMeasure) position = Length();
    if (position < 1 || position > count_ - 1) return 0;
    return data_[position - 1];
}

WideString WideString::Substring(int32_t from, int32_t to) const {
    // Both ends are inclusive and an end past the text is clipped: 2 to 4 of "abcdef" is "bcd".
    // The result starts with a tag of 0.
    to = std::min(to, Length());
    if (from < 1 || from > Length() || to < from) return {};
    return WideString(
        View().substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

int WideString::Compare(const char16_t* other, int32_t limit, bool fold) const {
    if (other == nullptr) return 1;
    if (limit == -1) limit = Measure(other);
    for (int32_t i = 0; limit <= 0 || i < limit; ++i) {
        // Past its own end this string reads as NUL, so "ab" sorts before "abc", yet equals it
        // under a limit of 2.
        char16_t mine = i < count_ ? data_[i] : 0;
        char16_t theirs = other[i];
        if (fold) {
            mine = FoldAscii(mine);
            theirs = FoldAscii(theirs);
        }
        if (mine != theirs) return mine < theirs ? -1 : 1;
        // Both units are NUL here, which is what ends a comparison without a limit.
        if (mine == 0) return 0;
    }
    return 0;
}

bool WideString::Equals(const char16_t* text) const {
    return text != nullptr && Compare(text) == 0;
}

bool WideString::EqualsIgnoreCase(const char16_t* text) const {
    return text != nullptr && Compare(text, 0, true) == 0;
}

int32_t WideString::Find(const char16_t* pattern, int32_t from) const {
    const int32_t length = Measure(pattern);
    if (length == 0) return 0;
    from = std::max(from, 1);
    if (from > Length()) return 0;
    // Searching "banana" for "an" from 3 starts at index 2, matches at index 3 and returns 4.
    const size_t at = View().find(std::u16string_view(pattern, static_cast<size_t>(length)),
                                  static_cast<size_t>(from - 1));
    return at == std::u16string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

void WideString::ReplaceAll(const char16_t* pattern, const char16_t* replacement) {
    const int32_t length = Measure(pattern);
    if (length == 0) return;
    const std::u16string_view needle(pattern, static_cast<size_t>(length));
    const std::u16string_view with(replacement ? replacement : u"");
    std::u16string result;
    const std::u16string_view text = View();
    size_t start = 0;
    for (size_t at = text.find(needle); at != std::u16string_view::npos;
         at = text.find(needle, start)) {
        result.append(text.substr(start, at - start)).append(with);
        // Resuming behind the match keeps matches from overlapping: replacing "aa" by "b" in "aaa"
        // gives "ba".
        start = at + needle.size();
    }
    // Any match moves start past 0, so 0 means none was found and the string stays untouched.
    if (start == 0) return;
    result.append(text.substr(start));
    // The move assignment below brings the temporary's tag of 0, so the own tag is saved and put
    // back.
    const uint64_t tag = tag_;
    *this = WideString(std::u16string_view(result));
    tag_ = tag;
}

WideString WideString::Folder() const {
    const size_t at = View().find_last_of(u"\\/");
    // Without a separator the copy keeps the tag; a cut folder is a new string with tag 0.
    if (at == std::u16string_view::npos) return *this;
    return WideString(View().substr(0, at + 1));
}

WideString WideString::FromNarrow(const char* text) {
    if (text == nullptr) return {};
    return WideString(std::u16string_view(Utf8ToUtf16(text)));
}

const char* WideString::Narrow() {
    const std::string text = Utf16ToUtf8(View());
    const size_t size = text.size() + 4;
    // The text is converted afresh on each call; only a buffer of matching size is reused, so an
    // earlier pointer may see its contents overwritten.
    if (!narrow_ || narrowSize_ != size) {
        narrow_ = std::make_unique<char[]>(size);
        narrowSize_ = size;
    }
    std::memcpy(narrow_.get(), text.c_str(), text.size() + 1);
    return narrow_.get();
}
