#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<NativeEvent>> events;
};

Registry& NameRegistry() {
    static Registry registry;
    return registry;
}

int PollFor(pollfd* fds, nfds_t count, uint32_t milliseconds) {
    int ready;
    do {
        ready = ::poll(fds, count, static_cast<int>(milliseconds));
    } while (ready < 0 && errno == EINTR);
    return ready;
}

}  // namespace

std::shared_ptr<NativeEvent> NativeEvent::Create(const std::u16string& name, bool& alreadyExisted) {
    alreadyExisted = false;
    auto make = [&] {
        const int descriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (descriptor < 0) throw std::runtime_error("no event could be created");
        return std::shared_ptr<NativeEvent>(new NativeEvent(descriptor, name));
    };
    if (name.empty()) return make();
    Registry& registry = NameRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    if (auto existing = registry.events[name].lock()) {
        alreadyExisted = true;
        return existing;
    }
    auto event = make();
    registry.events[name] = event;
    return event;
}

NativeEvent::~NativeEvent() {
    if (!name_.empty()) {
        Registry& registry = NameRegistry();
        std::lock_guard<std::mutex> hold(registry.lock);
        const auto found = registry.events.find(name_);
        if (found != registry.events.end() && found->second.expired()) registry.events.erase(found);
    }
    ::close(descriptor_);
}

void NativeEvent::Signal() {
    const uint64_t one = 1;
    // The counter only has to be non-zero; a full counter is signalled already.
    [[maybe_unused]] const ssize_t wrote = ::write(descriptor_, &one, sizeof one);
}

void NativeEvent::Reset() {
    uint64_t value;
    while (::read(descriptor_, &value, sizeof value) > 0) {
    }
}

bool NativeEvent::IsSignalled() const {
    return Wait(0);
}

bool NativeEvent::Wait(uint32_t milliseconds) const {
    pollfd fd{descriptor_, POLLIN, 0};
    return PollFor(&fd, 1, milliseconds) > 0;
}

bool NativeEvent::WaitReadable(NativeHandle handle, uint32_t milliseconds) const {
    pollfd fds[2] = {{descriptor_, POLLIN, 0}, {static_cast<int>(handle), POLLIN, 0}};
    if (PollFor(fds, IsValidHandle(handle) ? 2 : 1, milliseconds) <= 0) return false;
    return IsValidHandle(handle) && fds[1].revents != 0;
}

}  // namespace platform
