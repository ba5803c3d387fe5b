/*
 * Creates the shared native event, treating a null name as unnamed.
 */
#include "foundation/event.h"

bool Event::Create(const char16_t* name) {
    bool existed = false;
    event_ = platform::NativeEvent::Create(
        name != nullptr ? std::u16string_view(name) : std::u16string_view(), existed);
    return !existed;
}
