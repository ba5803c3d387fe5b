/*
 * Wraps a Windows event object, named or unnamed, in a shared object whose destructor closes the
 * handle. Create reports whether the name was already in use and gives null on failure;
 * signalling, resetting and waiting then act on that one handle.
 */
#include "platform/event.h"

#include <windows.h>

#include "platform/win32/event_state.h"
#include "platform/win32/wide_text.h"

namespace platform {

NativeEvent::NativeEvent(std::unique_ptr<State> state, std::u16string name)
    : state_(std::move(state)), name_(std::move(name)) {}

std::shared_ptr<NativeEvent> NativeEvent::Create(std::u16string_view name, bool& alreadyExisted) {
    alreadyExisted = false;
    try {
        std::u16string ownName(name);
        // The "already exists" answer is only meaningful when nothing earlier left it behind.
        ::SetLastError(ERROR_SUCCESS);
        // Manual reset, initially unsignalled: a signal stays set for all waiters until Reset. An
        // empty name makes an unnamed event.
        const HANDLE handle =
            ::CreateEventW(nullptr, TRUE, FALSE, ownName.empty() ? nullptr : Wide(ownName));
        if (handle == nullptr) return nullptr;
        alreadyExisted = !ownName.empty() && ::GetLastError() == ERROR_ALREADY_EXISTS;
        auto state = std::make_unique<State>();
        state->handle = handle;
        try {
            return std::shared_ptr<NativeEvent>(new NativeEvent(std::move(state), ownName));
        } catch (...) {
            ::CloseHandle(handle);
            throw;
        }
    } catch (...) {
        // Out of memory: no event, as when the system has none.
        return nullptr;
    }
}

NativeEvent::~NativeEvent() {
    ::CloseHandle(state_->handle);
}

void NativeEvent::Signal() {
    ::SetEvent(state_->handle);
}

void NativeEvent::Reset() {
    ::ResetEvent(state_->handle);
}

bool NativeEvent::IsSignalled() const {
    // A zero wait only looks; with manual reset it does not use up the signal.
    return Wait(0);
}

bool NativeEvent::Wait(uint32_t milliseconds) const {
    // A timeout and a failed wait both give false.
    return ::WaitForSingleObject(state_->handle, milliseconds) == WAIT_OBJECT_0;
}

}  // namespace platform
