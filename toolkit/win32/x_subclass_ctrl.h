#pragma once
// The base of the toolkit's controls: hooks an existing child control's window procedure and
// offers each of its messages to OnSubclassMessage first; what that leaves unhandled goes on to
// the control's own procedure.
#include <windows.h>

#include <cstdint>

class XSubClassCtrl {
  public:
    XSubClassCtrl() = default;
    XSubClassCtrl(const XSubClassCtrl&) = delete;
    XSubClassCtrl& operator=(const XSubClassCtrl&) = delete;
    virtual ~XSubClassCtrl();

    // A handler that sets *handled claims the message with its result; the default claims nothing.
    virtual LRESULT OnSubclassMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      int32_t* handled);

    // Detaches from any previous control first. False, and detached, when the platform refuses
    // the subclass (a window of another process, a window that is gone).
    bool Attach(HWND control);
    // Gives the control its own procedure back.
    void Detach();

    HWND Control() const { return control_; }

  private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC previous_ = nullptr;
    HWND control_ = nullptr;
};
