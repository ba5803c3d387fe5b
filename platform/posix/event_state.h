#pragma once
// What an event is on this backend: an eventfd, readable while the event is signalled, so that
// poll can wait on it together with a pipe.
#include <poll.h>

#include <cstdint>

#include "platform/event.h"

namespace platform {

struct NativeEvent::State {
    int descriptor = -1;
};

// poll that goes on after a signal handler interrupted it.
int PollFor(pollfd* fds, nfds_t count, uint32_t milliseconds);

}  // namespace platform
