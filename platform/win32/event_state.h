#pragma once
// What an event is on this backend: the system's own event, which the waits can name together
// with other objects.
#include <windows.h>

#include "platform/event.h"

namespace platform {

struct NativeEvent::State {
    HANDLE handle = nullptr;
};

}  // namespace platform
