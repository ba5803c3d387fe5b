#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 32 bits like the tick count it stands for.
uint32_t TickCount();
void SleepMilliseconds(uint32_t milliseconds);

}  // namespace platform
