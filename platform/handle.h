#pragma once
// Handles of the operating system's files and pipes.
//
// NativeHandle is one word wide enough for what the backend's system calls a handle (a file
// descriptor, a HANDLE). Which words name an open handle is the backend's rule: shared code asks
// IsValidHandle and never compares ranges itself.
#include <cstdint>

namespace platform {

using NativeHandle = std::intptr_t;
// The closed state: all ones, which no backend hands out for an open handle.
inline constexpr NativeHandle kInvalidHandle = -1;

bool IsValidHandle(NativeHandle handle);
// Closes an open handle; an invalid one is left alone.
void CloseHandle(NativeHandle handle);

// The host's log word as a handle. 0 and all ones mean "no log", and so does a word that cannot
// name a handle here: all of them give kInvalidHandle.
NativeHandle HandleFromLogWord(uint64_t word);

// Owns one handle and closes it when it goes; moving hands the handle on.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    NativeHandle Get() const { return handle_; }
    bool IsValid() const { return IsValidHandle(handle_); }
    // Gives the handle up without closing it.
    NativeHandle Release() {
        const NativeHandle handle = handle_;
        handle_ = kInvalidHandle;
        return handle;
    }
    void Reset(NativeHandle handle = kInvalidHandle) {
        CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    NativeHandle handle_ = kInvalidHandle;
};

}  // namespace platform
