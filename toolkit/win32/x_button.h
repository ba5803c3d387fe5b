#pragma once
// The toolkit's owner-drawn push button: a child STATIC window, subclassed for its keyboard and
// focus messages, that paints one of six pictures (toolkit/win32/button_looks.h) for its state.
// Its mouse input comes through the ButtonHost of its window, which also keeps the hover look in
// step with the mouse. All of it runs on the host window's thread.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <mutex>

#include "toolkit/button_look.h"
#include "toolkit/win32/button_looks.h"
#include "toolkit/win32/button_description.h"
#include "toolkit/win32/memory_bitmap.h"
#include "toolkit/win32/x_tool_tip.h"
#include "toolkit/win32/x_subclass_ctrl.h"

class ButtonHost;

class XButton : public XSubClassCtrl {
  public:
    XButton() = default;
    // Leaves its host's list and takes its window down.
    ~XButton() override;

    // Slot 1: Space and Enter press the button, a released Tab shows the focus look.
    LRESULT OnSubclassMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              int32_t* handled) override;
    // Slots 2 to 5; mouseButton is 0 for the left button (and the keyboard), 1 for the right.
    virtual void OnClick(int32_t mouseButton);
    // Every tick of the host's timer while held down; idle when neither the left button nor a
    // key holds it.
    virtual void OnTick(bool idle);
    virtual void OnPress(int32_t mouseButton);
    virtual void OnRelease(int32_t mouseButton);

    // Makes the window as a child of the host's window and joins the host's list. False, with
    // nothing made, when the host has no window or the platform refuses the control.
    bool Create(ButtonHost& host, const ButtonSpec& spec);
    // Gives back the tooltip, the window, its images and pictures; the button can be created
    // again.
    void TakeDown();

    // Paints the look for state into context (the window's own when null); without force an
    // unchanged state asks for nothing, which is what lets the host repaint on every update.
    void Paint(HDC context, int32_t state, bool force);
    // Shows the pop-up menu below the button, sending its commands to owner. False when the
    // button has no menu; true, showing nothing, while the control is disabled.
    bool ShowMenu(HWND owner);

    // A button whose window counts as under the mouse for this one too; null for none.
    void SetPartner(XButton* partner) { partner_ = partner; }
    // A toggled button shows the opposite of its pressed look.
    void SetToggle(bool toggled) { toggle_ = toggled; }
    bool Toggle() const { return toggle_; }

    HWND Window() const { return window_; }
    int32_t State() const { return state_; }
    uint32_t Style() const { return style_; }
    bool FocusVisible() const { return focusVisible_; }
    // What the last paint put on the screen, for those who check the picture.
    const MemoryBitmap& WorkImage() const { return work_; }
    const MemoryBitmap& BackgroundImage() const { return background_; }
    const XToolTip& ToolTip() const { return toolTip_; }

  private:
    friend class ButtonHost;

    bool MouseAtLastClick() const;
    void ForgetLastClick() { lastClick_ = {LONG_MIN, LONG_MIN}; }
    void MakeImages(HWND hostWindow, const ButtonSpec& spec);
    void PaintLook(int32_t state);
    LRESULT OnKeyDown(WPARAM key, int32_t* handled);
    void OnKeyUp(WPARAM key);

    int32_t state_ = button_state::Normal;
    bool leftPressed_ = false;
    bool rightPressed_ = false;
    bool keyPressed_ = false;
    XButton* partner_ = nullptr;
    // In screen coordinates, where the last left click was released.
    POINT lastClick_{LONG_MIN, LONG_MIN};
    uint32_t style_ = 0;
    uint16_t menuId_ = 0;
    HMENU menu_ = nullptr;
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    HMODULE module_ = nullptr;
    bool focusVisible_ = false;
    MemoryBitmap work_;
    MemoryBitmap background_;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    XToolTip toolTip_;
    // Guards the pictures while one of them is painted.
    std::mutex lock_;
    ButtonLooks looks_;
    bool toggle_ = false;
    ButtonHost* host_ = nullptr;
};
