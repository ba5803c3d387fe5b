#pragma once
// A font with its text colour, selected into a device context on demand; measures and draws text
// in lines (toolkit/text_lines.h) and shortens it with an ellipsis.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

class FontHolder {
  public:
    FontHolder() = default;
    FontHolder(const FontHolder&) = delete;
    FontHolder& operator=(const FontHolder&) = delete;
    ~FontHolder() { Release(); }

    // An empty face name, or one of 32 or more characters (more than a font description holds),
    // gives "Tahoma". The font is selected into context when one is given.
    bool Create(HDC context, std::u16string_view faceName, int32_t height, uint32_t textColour,
                bool bold, bool italic, bool underline);
    // The face name in the system's 8-bit text.
    bool Create(HDC context, const char* faceName, int32_t height, uint32_t textColour, bool bold,
                bool italic, bool underline);
    void Select(HDC context);
    void Release();

    // The height of "Ay" in this font; 0 without a context.
    int32_t LineHeight(HDC context = nullptr) const;
    // Without a context the one the font is selected into; 0 without either.
    int32_t TextHeight(HDC context, std::u16string_view text, bool multiLine) const;
    int32_t TextWidth(HDC context, std::u16string_view text, bool multiLine, int32_t startX = 0) const;
    // Each line at x, the first at y, into the context the font is selected into.
    void DrawLines(int32_t x, int32_t y, std::u16string_view text) const;
    // Shortens text to less than maxWidth in the selected context (toolkit/ellipsize.h); without
    // one every text measures 0 and stays as it is.
    bool Ellipsize(int32_t maxWidth, std::u16string& text) const;

    HFONT Font() const { return font_; }
    const LOGFONTW& Description() const { return description_; }
    uint32_t TextColour() const { return textColour_; }
    void SetTextColour(uint32_t colour) { textColour_ = colour; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    int32_t LineGap() const { return lineGap_; }
    void SetLineGap(int32_t gap) { lineGap_ = gap; }

  private:
    void Deselect();
    // The context to measure in: the given one, else the selected one.
    HDC MeasuringContext(HDC context) const;
    int32_t SingleLineWidth(HDC context, std::u16string_view text) const;

    bool selected_ = false;
    HDC context_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
    COLORREF previousColour_ = 0;
    int previousMode_ = 0;
    bool transparent_ = true;
    HFONT font_ = nullptr;
    LOGFONTW description_{};
    uint32_t textColour_ = 0;
    int32_t lineGap_ = 0;
};
