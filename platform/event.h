#pragma once
// Manual-reset events that can be waited on together with a descriptor, and their names.
//
// Names live in a process-local registry: creating an event under a name that a live event
// already has returns that event and reports that it existed. An event lives as long as any
// holder of it (shared ownership stands for the handle count).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/handle.h"

namespace platform {

class NativeEvent {
  public:
    // Unnamed when name is empty; alreadyExisted tells whether a live event had the name.
    static std::shared_ptr<NativeEvent> Create(const std::u16string& name, bool& alreadyExisted);
    ~NativeEvent();
    NativeEvent(const NativeEvent&) = delete;
    NativeEvent& operator=(const NativeEvent&) = delete;

    void Signal();
    void Reset();
    bool IsSignalled() const;
    // True when signalled within milliseconds.
    bool Wait(uint32_t milliseconds) const;
    const std::u16string& Name() const { return name_; }

    // Waits until the event is signalled or handle is readable (data, end of file or error),
    // at most milliseconds. True when the handle is readable.
    bool WaitReadable(NativeHandle handle, uint32_t milliseconds) const;

  private:
    NativeEvent(int descriptor, std::u16string name)
        : descriptor_(descriptor), name_(std::move(name)) {}

    int descriptor_;
    std::u16string name_;
};

}  // namespace platform
