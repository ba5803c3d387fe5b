#include "forms/win32/combo_mode_list.h"

void ComboModeList::Add(const char16_t* text) {
    list_.AddEntry(text);
}

int32_t ComboModeList::Count() const {
    const LRESULT count = SendMessageW(list_.ComboBox(), CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int32_t>(count);
}

int32_t ComboModeList::Selection() const {
    const LRESULT selection = SendMessageW(list_.ComboBox(), CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int32_t>(selection);
}

void ComboModeList::Select(int32_t index) {
    // Windows clears the selection for an index past the end; Wine keeps the old one, so such an
    // index is turned into "none" here.
    const bool inside = index >= 0 && index < Count();
    SendMessageW(list_.ComboBox(), CB_SETCURSEL, static_cast<WPARAM>(inside ? index : -1), 0);
}
