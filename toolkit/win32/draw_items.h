#pragma once
// What the adds of a draw list take: one description per item kind. Positions are position words
// (toolkit/position_word.h); colours are 0x00BBGGRR, with kNoColour for none where a brush is made.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryBitmap;

struct DrawRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct FillSpec {
    DrawRect rect;
    uint32_t colour = 0;
    uint32_t mask = 0;
};

struct BoxSpec {
    DrawRect rect;
    uint32_t fillColour = 0;
    uint32_t outlineColour = 0;
    uint32_t mask = 0;
    int32_t cornerSize = 0;  // 0: square corners
};

struct FrameSpec {
    DrawRect rect;
    uint32_t colour = 0;
    bool focus = false;  // drawn as the system's focus rectangle
    uint32_t mask = 0;
};

struct GradientSpec {
    DrawRect rect;
    uint32_t topLeft = 0;
    uint32_t topRight = 0;
    uint32_t bottomLeft = 0;
    uint32_t bottomRight = 0;
    uint32_t mask = 0;
    bool releaseAfterPaint = false;  // no cached bitmap is kept between paints
};

// The picture comes from the first source given: a platform bitmap (copied), encoded image
// bytes (copied, decoded at each paint), or another MemoryBitmap of non-zero width (copied).
struct ImageSpec {
    int32_t x = 0;
    int32_t y = 0;
    DWORD rop = 0;  // 0: SRCCOPY
    uint32_t mask = 0;
    HBITMAP bitmap = nullptr;
    const void* bytes = nullptr;
    size_t byteCount = 0;
    const MemoryBitmap* memory = nullptr;
    bool releaseAfterPaint = false;
};

struct LineSpec {
    uint32_t colour = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    int32_t penWidth = 0;  // 0: one pixel
    uint32_t mask = 0;
};

// The list keeps its own copy of the icon.
struct IconSpec {
    HICON icon = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t mask = 0;
    bool destroyAfterPaint = false;  // painted once, then gone
};

struct TextSpec {
    int32_t x = 0;
    int32_t y = 0;
    std::u16string text;
    std::u16string faceName;  // empty: "Tahoma"
    uint32_t colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t height = 0;    // 0: 13 scaled to the screen
    int32_t maxWidth = 0;  // 0: unlimited; otherwise shortened with "..."
    uint32_t mask = 0;
};
