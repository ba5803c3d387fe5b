/*
 * Builds manual-reset events on eventfd counters: non-zero means signalled. Signal adds to the
 * counter, Reset reads it back to zero, and waits poll the descriptor without reading it, so an
 * event stays signalled for every waiter until Reset. Named events are found through a locked
 * process-wide map.
 */
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/posix/event_state.h"

namespace platform {

namespace {

struct Registry {
    std::mutex lock;
    // Weak, so that the registry does not keep an event alive by itself.
    std::map<std::u16string, std::weak_ptr<NativeEvent>> events;
};

Registry& NameRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

int PollFor(pollfd* fds, nfds_t count, uint32_t milliseconds) {
    int ready;
    do {
        // A count above INT_MAX turns negative, which poll takes as no time limit.
        ready = ::poll(fds, count, static_cast<int>(milliseconds));
    } while (ready < 0 && errno == EINTR);
    return ready;
}

NativeEvent::NativeEvent(std::unique_ptr<State> state, std::u16string name)
    : state_(std::move(state)), name_(std::move(name)) {}

std::shared_ptr<NativeEvent> NativeEvent::Create(std::u16string_view name, bool& alreadyExisted) {
    alreadyExisted = false;
    auto make = [&]() -> std::shared_ptr<NativeEvent> {
        // Non-blocking, as Reset reads until a read fails and would otherwise hang on the empty
        // counter.
        const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (descriptor < 0) return nullptr;
        auto state = std::make_unique<State>();
        state->descriptor = descriptor;
        return std::shared_ptr<NativeEvent>(
            new NativeEvent(std::move(state), std::u16string(name)));
    };
    try {
        if (name.empty()) return make();
        Registry& registry = NameRegistry();
        // Held over both lookup and creation, so two callers with one name cannot each make an
        // event.
        std::lock_guard<std::mutex> hold(registry.lock);
        std::weak_ptr<NativeEvent>& entry = registry.events[std::u16string(name)];
        if (auto existing = entry.lock()) {
            alreadyExisted = true;
            return existing;
        }
        auto event = make();
        // When no event could be made, the entry stays empty and the next Create under this name
        // tries again.
        entry = event;
        return event;
    } catch (...) {
        // Out of memory: no event, as when the system has none.
        return nullptr;
    }
}

NativeEvent::~NativeEvent() {
    if (!name_.empty()) {
        Registry& registry = NameRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        const auto found = registry.events.find(name_);
        // Another thread may have created a new event under this name before the lock was taken;
        // its entry is not expired and must stay.
        if (found != registry.events.end() && found->second.expired()) registry.events.erase(found);
    }
    ::close(state_->descriptor);
}

void NativeEvent::Signal() {
    const uint64_t one = 1;
    // The counter only has to be non-zero; a full counter is signalled already.
    [[maybe_unused]] const ssize_t wrote = ::write(state_->descriptor, &one, sizeof one);
}

void NativeEvent::Reset() {
    uint64_t value;
    // The first read returns the whole count and zeroes it.
    while (::read(state_->descriptor, &value, sizeof value) > 0) {
    }
}

bool NativeEvent::IsSignalled() const {
    return Wait(0);
}

bool NativeEvent::Wait(uint32_t milliseconds) const {
    pollfd fd{state_->descriptor, POLLIN, 0};
    // A failed poll counts as not signalled.
    return PollFor(&fd, 1, milliseconds) > 0;
}

}  // namespace platform
