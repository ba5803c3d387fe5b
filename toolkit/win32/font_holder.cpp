/*
 * Makes a GDI font and lends it to a device context together with its text colour and background
 * mode, recording what the context held so that it can be put back. Measuring works in a context
 * passed in, or else in the selected one, and selects the font just for the call when another is
 * there. Drawing and shortening need an earlier Select. Measuring and drawing of several lines
 * both split the text with SplitLines, so they agree on where lines end.
 */
#include "toolkit/win32/font_holder.h"

#include <algorithm>
#include <vector>

#include "toolkit/ellipsize.h"
#include "toolkit/text_lines.h"

namespace {

// The view need not end in a null, so each use passes the length from Units along with this
// pointer.
const wchar_t* Wide(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }

int Units(std::u16string_view text) { return static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)); }

// Measuring in a context that holds another font would measure that font: this one is selected
// for the scope when it is not already.
class FontInScope {
  public:
    FontInScope(HDC context, HFONT font) : context_(context) {
        // When the font is already selected, previous_ stays null and the destructor leaves the
        // context alone.
        if (font != nullptr && GetCurrentObject(context, OBJ_FONT) != font) {
            previous_ = SelectObject(context, font);
        }
    }
    ~FontInScope() {
        if (previous_ != nullptr) SelectObject(context_, previous_);
    }
    FontInScope(const FontInScope&) = delete;
    FontInScope& operator=(const FontInScope&) = delete;

  private:
    HDC context_;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

bool FontHolder::Create(HDC context, std::u16string_view faceName, int32_t height,
                        uint32_t textColour, bool bold, bool italic, bool underline) {
    Release();
    description_ = LOGFONTW{};
    description_.lfHeight = height;
    description_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description_.lfItalic = italic ? 1 : 0;
    description_.lfUnderline = underline ? 1 : 0;
    const std::u16string_view face =
        faceName.empty() || faceName.size() >= LF_FACESIZE ? std::u16string_view(u"Tahoma") : faceName;
    // The copy writes no terminator. At most 31 of the 32 characters are filled, so the zeroed
    // description supplies it.
    std::copy(face.begin(), face.end(), description_.lfFaceName);
    textColour_ = textColour;
    font_ = CreateFontIndirectW(&description_);
    if (font_ == nullptr) return false;
    if (context != nullptr) Select(context);
    return true;
}

bool FontHolder::Create(HDC context, const char* faceName, int32_t height, uint32_t textColour,
                        bool bold, bool italic, bool underline) {
    // Room for twice what a font description holds: a name that does not convert into it is
    // too long in any case, and like every name too long it gives the fallback.
    wchar_t wide[2 * LF_FACESIZE] = {};
    int units = 0;
    if (faceName != nullptr && faceName[0] != 0) {
        units = MultiByteToWideChar(CP_ACP, 0, faceName, -1, wide, 2 * LF_FACESIZE);
    }
    // Given length -1, the conversion counts the terminator too: "Arial" returns 6 and the view
    // takes 5. A failed conversion returns 0 and leads to an empty name.
    const std::u16string_view face(reinterpret_cast<const char16_t*>(wide),
                                   units > 0 ? static_cast<size_t>(units - 1) : 0);
    return Create(context, face, height, textColour, bold, italic, underline);
}

void FontHolder::Select(HDC context) {
    // Puts back the earlier context first. Selecting twice into one context would otherwise record
    // this very font as the previous one, and the original could no longer be restored.
    Deselect();
    if (context == nullptr || font_ == nullptr) return;
    context_ = context;
    previousFont_ = SelectObject(context, font_);
    // Colour and mode are read here, so a later SetTextColour or SetTransparent reaches the
    // context at the next Select.
    previousColour_ = SetTextColor(context, textColour_);
    previousMode_ = SetBkMode(context, transparent_ ? TRANSPARENT : OPAQUE);
    selected_ = true;
}

// Just the handle of the context is kept, so the context must outlive the selection. Calling this
// with nothing selected is harmless.
void FontHolder::Deselect() {
    if (selected_ && context_ != nullptr) {
        SelectObject(context_, previousFont_);
        SetTextColor(context_, previousColour_);
        SetBkMode(context_, previousMode_);
    }
    selected_ = false;
    context_ = nullptr;
    previousFont_ = nullptr;
}

void FontHolder::Release() {
    // GDI does not delete a font properly while a context still holds it, so it is deselected
    // first.
    Deselect();
    if (font_ != nullptr) DeleteObject(font_);
    font_ = nullptr;
}

HDC FontHolder::MeasuringContext(HDC context) const {
    if (context != nullptr) return context;
    return selected_ ? context_ : nullptr;
}

int32_t FontHolder::LineHeight(HDC context) const {
    HDC dc = MeasuringContext(context);
    if (dc == nullptr || font_ == nullptr) return 0;
    FontInScope scope(dc, font_);
    SIZE size{};
    return GetTextExtentPoint32W(dc, L"Ay", 2, &size) ? size.cy : 0;
}

int32_t FontHolder::TextHeight(HDC context, std::u16string_view text, bool multiLine) const {
    HDC dc = MeasuringContext(context);
    if (dc == nullptr || font_ == nullptr) return 0;
    const int32_t lines = multiLine ? static_cast<int32_t>(SplitLines(text).size()) : 1;
    return LinesHeight(lines, LineHeight(dc), lineGap_);
}

int32_t FontHolder::SingleLineWidth(HDC dc, std::u16string_view text) const {
    SIZE size{};
    return GetTextExtentPoint32W(dc, Wide(text), Units(text), &size) ? size.cx : 0;
}

int32_t FontHolder::TextWidth(HDC context, std::u16string_view text, bool multiLine,
                              int32_t startX) const {
    HDC dc = MeasuringContext(context);
    if (dc == nullptr || font_ == nullptr) return 0;
    FontInScope scope(dc, font_);
    if (!multiLine) return SingleLineWidth(dc, text);
    int32_t widest = 0;
    for (std::u16string_view line : SplitLines(text)) {
        // DT_CALCRECT draws nothing and moves the right edge to the end of the line: from a startX
        // of 10, a right edge of 85 gives a width of 75.
        RECT bounds{startX, 0, startX, 0};
        DrawTextW(dc, Wide(line), Units(line), &bounds, DT_CALCRECT | DT_EXPANDTABS);
        widest = std::max<int32_t>(widest, bounds.right - bounds.left);
    }
    return widest;
}

void FontHolder::DrawLines(int32_t x, int32_t y, std::u16string_view text) const {
    if (!selected_ || context_ == nullptr) return;
    // With a line height of 16 and a gap of 2, lines start at y, y + 18 and y + 36.
    const int32_t step = LineHeight(context_) + lineGap_;
    for (std::u16string_view line : SplitLines(text)) {
        // Tabs count from the line's own left edge, as TextWidth measures them.
        TabbedTextOutW(context_, x, y, Wide(line), Units(line), 0, nullptr, x);
        y += step;
    }
}

bool FontHolder::Ellipsize(int32_t maxWidth, std::u16string& text) const {
    if (!selected_ || context_ == nullptr) return false;
    // The leading :: is needed because the member of the same name hides the free function. Widths
    // are taken directly in context_, where Select has already put the font.
    return ::Ellipsize(text, maxWidth,
                       [this](std::u16string_view part) { return SingleLineWidth(context_, part); });
}
