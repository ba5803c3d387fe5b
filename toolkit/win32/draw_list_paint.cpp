// How each kind of item paints itself (the list's bookkeeping is in draw_list.cpp).
#include <string>

#include "toolkit/position_word.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/draw_list.h"
#include "toolkit/win32/gradient.h"

namespace {

// A pen selected into a context for one scope. The colour that means none gives the null pen,
// as it gives the null brush.
class PenInScope {
  public:
    // If the pen cannot be created, the context keeps the pen it had and the drawing goes on with
    // that one. The null pen is a stock object, so pen_ stays null for it and the destructor
    // deletes nothing.
    PenInScope(HDC context, uint32_t colour, int32_t width) : context_(context) {
        if (colour == kNoColour) {
            previous_ = SelectObject(context, GetStockObject(NULL_PEN));
            return;
        }
        pen_ = CreatePen(PS_SOLID, width, colour);
        if (pen_ != nullptr) previous_ = SelectObject(context, pen_);
    }
    // The old pen goes back first, because a pen must not be deleted while it is still selected
    // into a context.
    ~PenInScope() {
        if (previous_ != nullptr) SelectObject(context_, previous_);
        if (pen_ != nullptr) DeleteObject(pen_);
    }
    PenInScope(const PenInScope&) = delete;
    PenInScope& operator=(const PenInScope&) = delete;

  private:
    HDC context_;
    HPEN pen_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

// The raw extent goes along with each edge so that both edges of a rectangle are resolved with the
// same size. Content size must be up to date, which Paint sees to before it calls any paint
// method.
RECT DrawList::Place(const DrawRect& rect, POINT origin) const {
    const int32_t width = RawExtent(rect.left, rect.right);
    const int32_t height = RawExtent(rect.top, rect.bottom);
    return {ResolvePosition(rect.left, content_.width, width, origin.x),
            ResolvePosition(rect.top, content_.height, height, origin.y),
            ResolvePosition(rect.right, content_.width, width, origin.x),
            ResolvePosition(rect.bottom, content_.height, height, origin.y)};
}

void DrawList::PaintFill(HDC context, const Item<FillSpec>& item, POINT origin) const {
    const RECT area = Place(item.spec.rect, origin);
    BrushHolder brush;
    brush.Set(item.spec.colour);
    if (brush.Brush() != nullptr) FillRect(context, &area, brush.Brush());
}

void DrawList::PaintBox(HDC context, const Item<BoxSpec>& item, POINT origin) const {
    const RECT area = Place(item.spec.rect, origin);
    BrushHolder brush;
    // Rectangle and RoundRect fill with the context's selected brush, so the context is passed
    // along here, unlike in PaintFill, where FillRect takes the brush itself.
    brush.Set(item.spec.fillColour, context);
    PenInScope pen(context, item.spec.outlineColour, 1);
    const int32_t corner = item.spec.cornerSize;
    if (corner != 0) {
        RoundRect(context, area.left, area.top, area.right, area.bottom, corner, corner);
    } else {
        // The right and bottom edges are not part of the shape. With the null pen it is one pixel
        // smaller again each way: an area 20 wide is filled 19 wide.
        Rectangle(context, area.left, area.top, area.right, area.bottom);
    }
}

void DrawList::PaintFrame(HDC context, const Item<FrameSpec>& item, POINT origin) const {
    const RECT area = Place(item.spec.rect, origin);
    // The platform draws this rectangle by XOR, so a second paint over the same place takes it
    // away again. The item's colour is not used.
    if (item.spec.focus) {
        DrawFocusRect(context, &area);
        return;
    }
    BrushHolder brush;
    brush.Set(item.spec.colour);
    if (brush.Brush() != nullptr) FrameRect(context, &area, brush.Brush());
}

void DrawList::PaintGradient(HDC context, GradientItem& item, POINT origin) const {
    const RECT area = Place(item.spec.rect, origin);
    const int32_t width = area.right - area.left;
    const int32_t height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return;
    // The size alone decides whether the cache still fits, as the colours are fixed when the item
    // is added. A gradient cached at 200 by 20 is reused when only the origin moves and drawn
    // again when the area becomes 240 by 20.
    if (item.cacheWidth != width || item.cacheHeight != height) {
        // Zeroed before the bitmap is made, so that after a failure the next paint tries again
        // instead of using a cache that is not there.
        item.cacheWidth = item.cacheHeight = 0;
        if (!item.cache.Create(nullptr, width, height)) return;
        const GradientSpec& g = item.spec;
        Gradient(item.cache.Context(), 0, 0, width, height, g.topLeft, g.topRight, g.bottomLeft,
                 g.bottomRight);
        item.cacheWidth = width;
        item.cacheHeight = height;
    }
    item.cache.BlitTo(context, area.left, area.top, width, height, 0, 0, SRCCOPY);
    if (item.spec.releaseAfterPaint) {
        item.cache.Release();
        item.cacheWidth = item.cacheHeight = 0;
    }
}

void DrawList::PaintLine(HDC context, const Item<LineSpec>& item, POINT origin) const {
    const LineSpec& line = item.spec;
    const int32_t width = RawExtent(line.x1, line.x2);
    const int32_t height = RawExtent(line.y1, line.y2);
    // A width of 0 goes through as it is, since CreatePen makes a one-pixel pen of it.
    PenInScope pen(context, line.colour, line.penWidth);
    MoveToEx(context, ResolvePosition(line.x1, content_.width, width, origin.x),
             ResolvePosition(line.y1, content_.height, height, origin.y), nullptr);
    // LineTo leaves out its end point: a one-pixel line from 0 to 10 colours pixels 0 to 9.
    LineTo(context, ResolvePosition(line.x2, content_.width, width, origin.x),
           ResolvePosition(line.y2, content_.height, height, origin.y));
}

void DrawList::PaintImage(HDC context, ImageItem& item, POINT origin) const {
    if (item.picture.IsEmpty() && !item.bytes.empty()) {
        item.picture.LoadFromMemory(item.bytes.data(), item.bytes.size());
    }
    if (!item.picture.IsEmpty()) {
        const int32_t width = item.picture.Width();
        const int32_t height = item.picture.Height();
        item.picture.BlitTo(context, ResolvePosition(item.spec.x, content_.width, width, origin.x),
                            ResolvePosition(item.spec.y, content_.height, height, origin.y), -1, -1,
                            0, 0, item.spec.rop != 0 ? item.spec.rop : SRCCOPY);
    }
    // Encoded pictures hold only their bytes between paints. A copied bitmap has no bytes to come
    // back from, so with releaseAfterPaint it is painted once and the item then stays empty.
    if (!item.bytes.empty() || item.spec.releaseAfterPaint) item.picture.Release();
}

void DrawList::PaintIcon(HDC context, IconItem& item, POINT origin) const {
    HICON icon = item.icon.Get();
    if (icon == nullptr) return;
    const int32_t x = ResolvePosition(item.spec.x, content_.width, IconWidth(icon), origin.x);
    const int32_t y = ResolvePosition(item.spec.y, content_.height, IconHeight(icon), origin.y);
    // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size, the one its position was
    // resolved with.
    DrawIconEx(context, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // The item itself stays in the list, so counts and indexes do not change; later paints leave
    // at the null check above.
    if (item.spec.destroyAfterPaint) item.icon.Release();
}

void DrawList::PaintText(HDC context, const Item<TextSpec>& item, POINT origin,
                         TextFontCache& fonts) const {
    FontHolder* font = fonts.For(context, item.spec);
    if (font == nullptr) return;
    // Shortened in a copy, so the item keeps its full text for the next layout and paint.
    std::u16string text = item.spec.text;
    if (item.spec.maxWidth != 0) font->Ellipsize(item.spec.maxWidth, text);
    // Measured after shortening, as in Layout, so a centred text of 200 pixels held to 120 is
    // centred by its shortened width. Measuring at each paint also covers a text changed through
    // TextAt, though the content size follows only after MarkDirty.
    const int32_t width = font->TextWidth(context, text, true);
    const int32_t height = font->TextHeight(context, text, true);
    font->DrawLines(ResolvePosition(item.spec.x, content_.width, width, origin.x),
                    ResolvePosition(item.spec.y, content_.height, height, origin.y), text);
}
