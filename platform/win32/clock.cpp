/*
 * Millisecond tick count and sleep straight from the system; the count wraps after about 49.7
 * days.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {

uint32_t TickCount() {
    return ::GetTickCount();
}

void SleepMilliseconds(uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

}  // namespace platform
