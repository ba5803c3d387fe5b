#pragma once
// A brush, optionally selected into a device context, given back on release or destruction.
#include <windows.h>

#include <cstdint>

// The colour that means no colour: a brush made from it fills nothing.
inline constexpr uint32_t kNoColour = 0xEEFFFFFF;

class BrushHolder {
  public:
    BrushHolder() = default;
    BrushHolder(const BrushHolder&) = delete;
    BrushHolder& operator=(const BrushHolder&) = delete;
    ~BrushHolder() { Release(); }

    // A solid brush of the colour, or the stock null brush for kNoColour; selected into context
    // when one is given.
    void Set(uint32_t colour, HDC context = nullptr);
    void Release();
    HBRUSH Brush() const { return brush_; }

  private:
    HGDIOBJ previous_ = nullptr;
    HDC context_ = nullptr;
    bool shared_ = false;
    HBRUSH brush_ = nullptr;
};
