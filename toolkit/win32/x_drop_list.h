#pragma once
// An owner-drawn drop-down list (a COMBOBOX with CBS_DROPDOWNLIST, CBS_OWNERDRAWFIXED and
// CBS_HASSTRINGS) as a toolkit control: each entry is drawn from its own draw list with an
// optional icon, a rounded selection highlight and state-dependent text colours, and the combo
// box's notifications become virtual calls. The owning form passes its messages to RouteMessage.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/win32/draw_list.h"
#include "toolkit/win32/font_holder.h"
#include "toolkit/win32/memory_bitmap.h"
#include "toolkit/win32/x_subclass_ctrl.h"

// The state bits an entry's draw list is painted with; items with these masks show only then.
namespace drop_list_state {
inline constexpr uint32_t Selected = 0x04;
inline constexpr uint32_t NotSelected = 0x08;
inline constexpr uint32_t Focused = 0x40;
inline constexpr uint32_t NotFocused = 0x80;
inline constexpr uint32_t InList = 0x100;  // in the open list, not in the closed box's field
}  // namespace drop_list_state

class XDropList : public XSubClassCtrl {
  public:
    // Where the list reads the system's colours (GetSysColor unless replaced).
    using SystemColourReader = uint32_t (*)(int index);

    XDropList() = default;
    ~XDropList() override;

    // The text of the chosen entry, after OnSelectionEvent.
    virtual void OnChange(const std::u16string& text);
    // Before OnChange; a handler may set *handled for the form's message.
    virtual void OnSelectionEvent(int32_t* handled, int32_t notification);
    virtual void OnDropDown();
    virtual void OnCloseUp();

    // entryHeight: the low 16 bits are pixels at 96 dots per inch, scaled to the screen; the
    // high 16 bits are kept as given.
    void Setup(HWND comboBox, int32_t entryHeight);
    void AddEntry(std::u16string_view text, HICON icon = nullptr);
    LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t* handled);
    void Release();

    // Before Setup: the caller's entry height and a font of 13 pixels, unscaled.
    void SetNoScaling(bool noScaling) { noScaling_ = noScaling; }
    // Before the first AddEntry: 0 is the system window colour.
    void SetBackgroundColour(uint32_t colour) { background_ = colour; }
    void SetSystemColourReader(SystemColourReader reader) { systemColour_ = reader; }

    HWND ComboBox() const { return comboBox_; }
    int32_t ControlId() const { return controlId_; }
    int32_t MeasuredEntryHeight() const { return measuredEntryHeight_; }
    int32_t EntryHeight() const { return entryHeight_; }
    int32_t FontHeight() const { return fontHeight_; }
    HFONT Font() const { return font_.Font(); }
    uint32_t SelectionColour() const { return selection_; }
    uint32_t TextColour() const { return text_; }
    uint32_t SelectedTextColour() const { return selectedText_; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    // An entry's lists, for owners that add items of their own (the state bits select them).
    DrawList& NormalList(int32_t index) { return entries_.at(index)->normal; }
    DrawList& DisabledList(int32_t index) { return entries_.at(index)->disabled; }

  private:
    struct Entry {
        std::u16string text;
        DrawList normal;
        DrawList disabled;  // painted instead of normal when disabled, if it has texts
    };

    void FixColours();
    uint32_t Background() const;
    void OnCommand(WPARAM wParam, int32_t* handled);
    LRESULT OnDrawItem(const DRAWITEMSTRUCT& item);
    void DrawEntry(HDC context, int32_t index, UINT itemState, int32_t width, int32_t height);
    std::u16string SelectedText() const;

    HWND comboBox_ = nullptr;
    int32_t controlId_ = 0;
    int32_t measuredEntryHeight_ = 0;
    int32_t entryHeight_ = 0;
    int32_t fontHeight_ = 0;
    bool noScaling_ = false;
    uint32_t background_ = 0;
    uint32_t selection_ = 0;
    uint32_t text_ = 0;
    uint32_t selectedText_ = 0;
    bool coloursReady_ = false;
    MemoryBitmap backBuffer_;
    std::vector<std::unique_ptr<Entry>> entries_;
    FontHolder font_;
    SystemColourReader systemColour_ = nullptr;
};
