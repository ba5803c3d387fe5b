#pragma once
// The base of the toolkit's controls: hooks an existing child control's window procedure and
// offers each of its messages to OnSubclassMessage first; what that leaves unhandled goes on to
// the control's own procedure.
#include <windows.h>

#include <cstdint>
#include <memory>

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

  protected:
    // False once this object is destroyed: a handler that may end in a callback that destroys
    // its own control object keeps a copy and looks before touching a member again.
    std::shared_ptr<const bool> Alive() const { return alive_; }

  private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC previous_ = nullptr;
    HWND control_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
