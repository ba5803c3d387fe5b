/*
 * Draws the entries of a combo box from per-entry draw lists and turns its notifications into
 * virtual calls. Setup binds the combo box and fixes the heights and font; AddEntry then builds
 * each entry from those values, so Setup must come first, and calling it again drops the entries
 * through Release. RouteMessage sends draw requests by way of OnDrawItem and DrawEntry into a
 * shared back buffer, and commands to OnCommand. An entry's index in entries_ has to equal its
 * index in the combo box, since drawing looks it up by that number.
 */
#include "toolkit/win32/x_drop_list.h"

#include <algorithm>
#include <atomic>

#include "toolkit/position_word.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/screen_dpi.h"

using namespace position_word;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// Colours are in COLORREF order with blue in the high byte: this one is red E5, green F1, blue FB.
constexpr uint32_t kLightBlue = 0xFBF1E5;
constexpr uint32_t kDisabledText = 0xC0C0C0;

// One for the whole process: a form's handler that changes a combo box makes it notify again,
// and that nested notification must not call the handler once more. Drawing is never held back.
std::atomic<bool> routing{false};

// The destructor clears the flag instead of restoring an earlier value, so a scope may be made
// only after routing was found false, as RouteMessage does.
class RoutingScope {
  public:
    RoutingScope() { routing = true; }
    ~RoutingScope() { routing = false; }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;
};

uint32_t ReadSystemColour(int index) { return GetSysColor(index); }

std::u16string WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // The extra character is room for the terminator; the copied count excludes it, so the resize
    // drops it again.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

}  // namespace

XDropList::~XDropList() { Release(); }

void XDropList::OnChange(const std::u16string&) {}

void XDropList::OnSelectionEvent(int32_t*, int32_t) {}

void XDropList::OnDropDown() {}

void XDropList::OnCloseUp() {}

void XDropList::Setup(HWND comboBox, int32_t entryHeight) {
    Release();
    const uint32_t caller = static_cast<uint32_t>(entryHeight);
    const int32_t pixels = static_cast<int32_t>(caller & 0xFFFF);
    measuredEntryHeight_ = ScaleForDpi(16);
    // Only the low half is scaled. If 20 pixels scale to 30, 0x00010014 becomes 0x0001001E.
    entryHeight_ = static_cast<int32_t>(
        static_cast<uint32_t>(noScaling_ ? pixels : ScaleForDpi(pixels)) + (caller & 0xFFFF0000u));
    fontHeight_ = noScaling_ ? 13 : ScaleForDpi(13);
    comboBox_ = comboBox;
    if (comboBox == nullptr) return;
    controlId_ = static_cast<int32_t>(GetWindowLongPtrW(comboBox, GWL_ID));
    // Index 0 sets the height of the list's entries, index -1 that of the closed box's field.
    SendMessageW(comboBox, CB_SETITEMHEIGHT, 0, entryHeight_);
    SendMessageW(comboBox, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), entryHeight_);
    if (!font_.Create(nullptr, "Tahoma", fontHeight_, 0, false, false, false)) return;
    SendMessageW(comboBox, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), TRUE);
    // A combo box with an edit field has it as a child window; a plain drop-down list has none,
    // and the call then gives null.
    if (HWND child = GetWindow(comboBox, GW_CHILD)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), TRUE);
    }
}

void XDropList::Release() {
    // The controls outlive this object; they must not be left drawing with a deleted font.
    if (font_.Font() != nullptr && comboBox_ != nullptr && IsWindow(comboBox_)) {
        const auto font = reinterpret_cast<WPARAM>(font_.Font());
        // Only a control that still uses this font is reset; a font someone else has set since
        // stays in place.
        if (static_cast<WPARAM>(SendMessageW(comboBox_, WM_GETFONT, 0, 0)) == font) {
            SendMessageW(comboBox_, WM_SETFONT, 0, FALSE);
        }
        HWND child = GetWindow(comboBox_, GW_CHILD);
        if (child != nullptr && static_cast<WPARAM>(SendMessageW(child, WM_GETFONT, 0, 0)) == font) {
            SendMessageW(child, WM_SETFONT, 0, FALSE);
        }
    }
    font_.Release();
    entries_.clear();
    backBuffer_.Release();
    coloursReady_ = false;
    comboBox_ = nullptr;
    controlId_ = 0;
    Detach();
}

uint32_t XDropList::Background() const {
    // Since 0 stands for the system's window colour, pure black cannot be chosen as a background.
    if (background_ != 0) return background_;
    return (systemColour_ != nullptr ? systemColour_ : &ReadSystemColour)(COLOR_WINDOW);
}

void XDropList::FixColours() {
    if (coloursReady_) return;
    const SystemColourReader read = systemColour_ != nullptr ? systemColour_ : &ReadSystemColour;
    // The light blue look with black text applies only on a white system window without a
    // background of its own. With background_ 0x202020, or a system theme whose window is not
    // white, the system's highlight colours are used. The choice holds until Release, so a later
    // change of background does not alter it.
    if (background_ == 0 && read(COLOR_WINDOW) == kWhite) {
        selection_ = kLightBlue;
        text_ = 0;
        selectedText_ = 0;
    } else {
        selection_ = read(COLOR_HIGHLIGHT);
        text_ = read(COLOR_WINDOWTEXT);
        selectedText_ = read(COLOR_HIGHLIGHTTEXT);
    }
    coloursReady_ = true;
}

void XDropList::AddEntry(std::u16string_view text, HICON icon) {
    FixColours();
    auto entry = std::make_unique<Entry>();
    entry->text = text;
    DrawList& list = entry->normal;
    list.AddFill({{0, 0, AnchorFar, AnchorFar}, Background()});
    list.AddBox({{1, 0, AnchorFar | Negative | 1, AnchorFar}, selection_, selection_,
                 drop_list_state::Selected, 3});
    if (icon != nullptr) list.AddIcon({icon, 4, AnchorMiddle | AlignCentre});
    TextSpec label;
    // The text starts one entry height from the left whether or not there is an icon, so texts
    // line up across entries.
    label.x = entryHeight_;
    label.y = AnchorMiddle | AlignCentre | Negative | 1;
    label.text = entry->text;
    label.height = fontHeight_;
    label.colour = text_;
    list.AddText(label);
    // The label is added a second time for the selected state, as one text item has only one
    // colour.
    label.colour = selectedText_;
    label.mask = drop_list_state::Selected;
    list.AddText(label);
    // The entry is stored before the combo box hears of it, because the insertion can cause a draw
    // that looks the entry up. Position -1 with CB_INSERTSTRING appends without sorting, which
    // keeps both indexes equal.
    entries_.push_back(std::move(entry));
    if (comboBox_ != nullptr) {
        SendMessageW(comboBox_, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(entries_.back()->text.c_str()));
    }
}

std::u16string XDropList::SelectedText() const {
    const LRESULT index = SendMessageW(comboBox_, CB_GETCURSEL, 0, 0);
    // CB_ERR means nothing is chosen; the text is then empty.
    if (index == CB_ERR) return {};
    const LRESULT length = SendMessageW(comboBox_, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const LRESULT copied =
        SendMessageW(comboBox_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

void XDropList::OnCommand(WPARAM wParam, int32_t* handled) {
    const int32_t notification = HIWORD(wParam);
    switch (notification) {
        case CBN_SELCHANGE:
            OnSelectionEvent(handled, notification);
            // The text is read after OnSelectionEvent returns, so a selection changed by that
            // handler is the one reported.
            OnChange(SelectedText());
            break;
        case CBN_EDITCHANGE:
            OnSelectionEvent(handled, notification);
            // For typed text the combo box's own window text is read, since it need not match any
            // entry.
            OnChange(WindowText(comboBox_));
            break;
        case CBN_DROPDOWN: OnDropDown(); break;
        case CBN_CLOSEUP: OnCloseUp(); break;
        default: break;
    }
}

LRESULT XDropList::RouteMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, int32_t* handled) {
    if (comboBox_ == nullptr) return 0;
    // Draw requests are answered before the routing check, so entries still paint while a handler
    // is running.
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr || item->hwndItem != comboBox_) return 0;
        if (handled != nullptr) *handled = 1;
        return OnDrawItem(*item);
    }
    if (routing) return 0;
    RoutingScope scope;
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // This message carries no window handle, so the combo box is recognised by its type and
        // control id.
        if (item == nullptr || item->CtlType != ODT_COMBOBOX ||
            static_cast<int32_t>(item->CtlID) != controlId_)
            return 0;
        item->itemHeight = static_cast<UINT>(measuredEntryHeight_);
        if (handled != nullptr) *handled = 1;
        return 1;
    }
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == comboBox_) {
        // Gives handlers a valid pointer even when the caller passed none.
        int32_t ignored = 0;
        OnCommand(wParam, handled != nullptr ? handled : &ignored);
    }
    return 0;
}

LRESULT XDropList::OnDrawItem(const DRAWITEMSTRUCT& item) {
    const int32_t width = item.rcItem.right - item.rcItem.left;
    const int32_t height = item.rcItem.bottom - item.rcItem.top;
    if (width <= 0 || height <= 0 || item.hDC == nullptr) return 1;
    // Each dimension grows on its own: a 200 by 20 buffer and a 150 by 30 entry give 200 by 30.
    // Only the entry's part is copied out below.
    if (backBuffer_.Width() < width || backBuffer_.Height() < height) {
        // Grown to the largest entry seen, never shrunk: the field and the list differ in width.
        if (!backBuffer_.Create(item.hDC, std::max(width, backBuffer_.Width()),
                                std::max(height, backBuffer_.Height())))
            return 1;
    }
    DrawEntry(backBuffer_.Context(), static_cast<int32_t>(item.itemID), item.itemState, width, height);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, backBuffer_.Context(), 0, 0,
           SRCCOPY);
    return 1;
}

void XDropList::DrawEntry(HDC context, int32_t index, UINT itemState, int32_t width, int32_t height) {
    // With nothing chosen the field is drawn with itemID 0xFFFFFFFF, which arrives here as -1 and
    // gets the plain background.
    if (index < 0 || index >= EntryCount()) {
        BrushHolder brush;
        brush.Set(Background());
        const RECT all{0, 0, width, height};
        FillRect(context, &all, brush.Brush());
        return;
    }
    Entry& entry = *entries_[static_cast<size_t>(index)];
    const bool enabled = IsWindowEnabled(comboBox_) != FALSE;
    DrawList* list = &entry.normal;
    if (!enabled && entry.disabled.ItemCount(DrawKind::Text) > 0) list = &entry.disabled;
    // The size is set on every paint because the same list serves both the field and the open
    // list, which can differ in width.
    list->SetMinimumSize(width, height);
    list->SetExtraSize(0, 0);
    list->MarkDirty();
    if (list == &entry.disabled) {
        list->Paint(context, 0, 0);
        return;
    }
    using namespace drop_list_state;
    // One bit of each pair is set: a focused, selected entry in the open list gives 0x100 + 0x40 +
    // 0x04 = 0x144, an idle field 0x80 + 0x08 = 0x88.
    uint32_t state = (itemState & ODS_COMBOBOXEDIT) ? 0 : InList;
    state |= (itemState & ODS_FOCUS) ? Focused : NotFocused;
    state |= (itemState & ODS_SELECTED) ? Selected : NotSelected;
    list->SetState(state);
    // Every text of the entry, the copy for the selected look too, is silver for this paint;
    // recolouring only the first would leave a selected entry in the selected-text colour.
    std::vector<uint32_t> colours;
    if (!enabled) {
        for (int32_t i = 0; i < list->ItemCount(DrawKind::Text); ++i) {
            TextSpec& text = list->TextAt(i);
            colours.push_back(text.colour);
            text.colour = kDisabledText;
        }
    }
    list->Paint(context, 0, 0);
    // Puts the colours back in the order they were saved, so the entry paints normally once the
    // control is enabled. For an enabled control the vector is empty and nothing happens.
    for (size_t i = 0; i < colours.size(); ++i) list->TextAt(static_cast<int32_t>(i)).colour = colours[i];
}
