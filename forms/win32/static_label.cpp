/*
 * Passes the label's text to the bound static control's window.
 */
#include "forms/win32/static_label.h"

void StaticLabel::SetText(const WideString& text) {
    SetWindowTextW(text_, reinterpret_cast<const wchar_t*>(text.Text()));
}
