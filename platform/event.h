#pragma once
// Manual-reset events and their names.
//
// Names live in a process-local registry: creating an event under a name that a live event
// already has returns that event and reports that it existed. An event lives as long as any
// holder of it (shared ownership stands for the handle count).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NativeEvent {
  public:
    // Unnamed when name is empty; alreadyExisted tells whether a live event had the name. Null
    // when the system has no event to give.
    static std::shared_ptr<NativeEvent> Create(std::u16string_view name, bool& alreadyExisted);
    ~NativeEvent();
    NativeEvent(const NativeEvent&) = delete;
    NativeEvent& operator=(const NativeEvent&) = delete;

    void Signal();
    void Reset();
    bool IsSignalled() const;
    // True when signalled within milliseconds.
    bool Wait(uint32_t milliseconds) const;
    const std::u16string& Name() const { return name_; }

    // The backend's own state, for its waits on an event together with other objects.
    struct State;
    const State& BackendState() const { return *state_; }

  private:
    NativeEvent(std::unique_ptr<State> state, std::u16string name);

    std::unique_ptr<State> state_;
    std::u16string name_;
};

}  // namespace platform
