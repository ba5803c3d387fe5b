/*
 * Keeps a single font and hands it out again while the requested look and the context stay the
 * same. Any difference replaces it inside the same holder, so a pointer returned earlier then
 * refers to the new font.
 */
#include "toolkit/win32/text_font_cache.h"

#include "toolkit/win32/screen_dpi.h"

int32_t TextFontCache::DefaultHeight() { return ScaleForDpi(13); }

FontHolder* TextFontCache::For(HDC context, const TextSpec& spec) {
    // A height of 0 becomes the default before comparing, so both spellings match the same font.
    const Key key{spec.faceName, spec.height != 0 ? spec.height : DefaultHeight(),
                  spec.colour,   spec.bold,
                  spec.italic,   spec.underline};
    if (made_ && key == key_ && context == context_) return &font_;
    Release();
    if (!font_.Create(context, key.faceName, key.height, key.colour, key.bold, key.italic,
                      key.underline)) {
        // made_ is still false here, so the next call tries again.
        return nullptr;
    }
    key_ = key;
    context_ = context;
    made_ = true;
    return &font_;
}

void TextFontCache::Release() {
    font_.Release();
    context_ = nullptr;
    made_ = false;
}
