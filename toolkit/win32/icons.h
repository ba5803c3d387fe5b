#pragma once
// Icons loaded at a requested size, measured, and owned.
#include <windows.h>

#include <cstdint>

// An icon resource of module (the process's module when null) at width × height; null when it
// cannot be loaded. The caller owns the icon.
HICON LoadIconScaled(HMODULE module, int32_t resourceId, int32_t width, int32_t height);

// The size of the icon's colour bitmap; 0 for an icon without one.
int32_t IconWidth(HICON icon);
int32_t IconHeight(HICON icon);

// One owned icon, destroyed when replaced or released.
class IconHolder {
  public:
    IconHolder() = default;
    explicit IconHolder(HICON icon) : icon_(icon) {}
    IconHolder(const IconHolder&) = delete;
    IconHolder& operator=(const IconHolder&) = delete;
    IconHolder(IconHolder&& other) noexcept : icon_(other.icon_) { other.icon_ = nullptr; }
    IconHolder& operator=(IconHolder&& other) noexcept;
    ~IconHolder() { Release(); }

    // Destroys the icon held before, then loads as LoadIconScaled does.
    bool LoadScaled(HMODULE module, int32_t resourceId, int32_t width, int32_t height);
    void Reset(HICON icon);
    void Release() { Reset(nullptr); }
    HICON Get() const { return icon_; }

  private:
    HICON icon_ = nullptr;
};
