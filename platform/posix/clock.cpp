/*
 * Monotonic milliseconds and an uninterrupted sleep.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

uint32_t TickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Dropping the high bits wraps the count after about 49.7 days.
    return static_cast<uint32_t>(milliseconds);
}

void SleepMilliseconds(uint32_t milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep stores the unslept rest in remaining, so a signal does not cut the sleep short.
    while (nanosleep(&remaining, &remaining) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
