/*
 * Owns heap-allocated strings through a PointerList, which stores only their addresses. Strings
 * are therefore deleted here before their pointers are dropped, and a move hands the pointers over
 * without copying text.
 */
#include "foundation/string_list.h"

#include <memory>

StringList::StringList(const StringList& other) {
    *this = other;
}

StringList::StringList(StringList&& other) noexcept {
    *this = std::move(other);
}

StringList& StringList::operator=(const StringList& other) {
    if (this == &other) return *this;
    Clear();
    for (int64_t i = 0; i < other.Count(); ++i) Append(*other.At(i));
    return *this;
}

StringList& StringList::operator=(StringList&& other) noexcept {
    if (this == &other) return *this;
    Clear();
    // The strings change hands: this list takes the pointers, the other forgets them.
    entries_ = other.entries_;
    // This empties only the pointer list; StringList::Clear would delete the strings that now
    // belong to this list.
    other.entries_.Clear();
    return *this;
}

void StringList::Append(const char16_t* text, uint64_t tag) {
    // The unique_ptr keeps ownership until the list holds the pointer, so the string is not leaked
    // if Append throws.
    auto entry = std::make_unique<WideString>(text);
    entry->SetTag(tag);
    entries_.Append(entry.get());
    entry.release();
}

void StringList::InsertAt(int64_t index, const char16_t* text) {
    auto entry = std::make_unique<WideString>(text);
    entries_.InsertAt(index, entry.get());
    entry.release();
}

void StringList::RemoveAt(int64_t index) {
    if (index < 0 || index >= Count()) return;
    delete At(index);
    entries_.RemoveAt(index);
}

void StringList::Clear() {
    for (int64_t i = 0; i < Count(); ++i) delete At(i);
    entries_.Clear();
}

void StringList::SplitLines(const char16_t* text) {
    // Clearing comes first, so text must not point into one of this list's own entries.
    Clear();
    if (text == nullptr) return;
    std::u16string_view rest(text);
    // For "a\r\n\r\nb" the entries are a, an empty line and b; a text ending in a carriage return
    // adds no empty last entry.
    while (!rest.empty()) {
        const size_t end = rest.find(u'\r');
        if (end == std::u16string_view::npos) {
            Append(WideString(rest));
            return;
        }
        Append(WideString(rest.substr(0, end)));
        size_t next = end + 1;
        while (next < rest.size() && rest[next] == u'\n') ++next;
        rest.remove_prefix(next);
    }
}
