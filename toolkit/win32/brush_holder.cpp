/*
 * Owns one GDI brush at a time and undoes its selection before letting it go.
 */
#include "toolkit/win32/brush_holder.h"

void BrushHolder::Set(uint32_t colour, HDC context) {
    Release();
    if (colour == kNoColour) {
        brush_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        // Marks a stock object, which Release must not delete.
        shared_ = true;
    } else {
        const LOGBRUSH description{BS_SOLID, colour, 0};
        brush_ = CreateBrushIndirect(&description);
        shared_ = false;
    }
    if (brush_ != nullptr && context != nullptr) {
        previous_ = SelectObject(context, brush_);
        context_ = context;
    }
}

void BrushHolder::Release() {
    // The former brush goes back first, because a GDI object should not be deleted while it is
    // selected into a context.
    if (context_ != nullptr && previous_ != nullptr) SelectObject(context_, previous_);
    if (brush_ != nullptr && !shared_) DeleteObject(brush_);
    previous_ = nullptr;
    context_ = nullptr;
    shared_ = false;
    brush_ = nullptr;
}
