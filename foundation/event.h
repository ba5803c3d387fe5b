#pragma once
// A manual-reset event, created not signalled, optionally named. Copies share one event.
#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"
#include "platform/event.h"
#include "platform/pipe.h"

class Event {
  public:
    // False when the name belonged to a live event already (the event is then that one).
    bool Create(const char16_t* name = nullptr);
    void Close() { event_.reset(); }
    bool IsOpen() const { return event_ != nullptr; }

    void Signal() const {
        if (event_) event_->Signal();
    }
    void Reset() const {
        if (event_) event_->Reset();
    }
    bool IsSignalled() const { return event_ && event_->IsSignalled(); }
    bool Wait(uint32_t milliseconds) const { return event_ && event_->Wait(milliseconds); }
    // Waits for the event or for the pipe's read end to become readable; true when it is.
    bool WaitReadable(platform::NativeHandle readEnd, uint32_t milliseconds) const {
        return event_ && platform::WaitReadableOrStop(readEnd, *event_, milliseconds) ==
                             platform::PipeWait::Readable;
    }
    WideString Name() const {
        return event_ ? WideString(std::u16string_view(event_->Name())) : WideString();
    }

  private:
    std::shared_ptr<platform::NativeEvent> event_;
};
