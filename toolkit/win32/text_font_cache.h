#pragma once
// The font of the text items of one paint: consecutive items that agree in face, height, weight,
// style and colour share one font instead of each making its own.
#include <windows.h>

#include <cstdint>
#include <string>

#include "toolkit/win32/draw_items.h"
#include "toolkit/win32/font_holder.h"

class TextFontCache {
  public:
    // The font for the item, selected into context with a transparent background; null when the
    // font cannot be made.
    FontHolder* For(HDC context, const TextSpec& spec);
    // Puts the context's font, text colour and background mode back and frees the font.
    void Release();

    // The height of a text item whose height is 0.
    static int32_t DefaultHeight();

  private:
    struct Key {
        std::u16string faceName;
        int32_t height = 0;
        uint32_t colour = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool operator==(const Key&) const = default;
    };

    FontHolder font_;
    Key key_;
    HDC context_ = nullptr;
    bool made_ = false;
};
