#include "foundation/event.h"

bool Event::Create(const char16_t* name) {
    bool existed = false;
    event_ = platform::NativeEvent::Create(
        name != nullptr ? std::u16string(name) : std::u16string(), existed);
    return !existed;
}
