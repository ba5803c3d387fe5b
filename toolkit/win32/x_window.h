#pragma once
// The base of the toolkit's windows: an object that owns one window, either of a class of its own
// (Create) or a dialog bound through DialogProc, and turns each message into one virtual call.
//
// The handled flag: the dispatcher sets it before calling a handler; a handler that wants the
// platform's default processing of its message clears it (ClearHandled). The defaults below
// clear it, except where their comment says otherwise.
//
// All dispatch runs on the thread that owns the window. The process-wide registry of bound objects
// may be touched from several threads (the tooltip manager creates windows) and is locked only for
// one append, search or removal, never while a handler runs.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class XWindow {
  public:
    // Makes a coordinate of MoveTo keep the window's present value.
    static constexpr int32_t kKeep = -12345;

    XWindow() = default;
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // Slot 0: takes the window down first.
    virtual ~XWindow();

    // Slots 1 to 37, in this order; each named after what calls it.
    virtual void OnActivate(HWND other, bool minimised, uint32_t state);
    virtual void OnClose();
    virtual void OnContextMenu(HWND clicked, int32_t x, int32_t y);
    // Leaves the message handled.
    virtual void OnCommand(uint32_t controlId, HWND control, uint32_t notification);
    // WM_CREATE and WM_INITDIALOG; the message counts as handled whatever this does.
    virtual void OnCreate();
    virtual void OnDestroy();
    virtual void OnDeactivate(HWND other, bool minimised);
    virtual void OnDrawItem(HWND control, uint32_t controlId, DRAWITEMSTRUCT* item);
    virtual void OnEraseBackground(HDC dc);
    virtual void OnHide(uint32_t status);
    virtual void OnKeyDown(uint32_t key, LPARAM keyData);
    virtual void OnKeyUp(uint32_t key, LPARAM keyData);
    virtual void OnChar(wchar_t character);
    // x, y in client coordinates; message is the button's own (WM_LBUTTONDOWN ...).
    virtual void OnMouseDown(int32_t x, int32_t y, UINT message, WPARAM keys);
    virtual void OnMouseDoubleClick(int32_t x, int32_t y, UINT message, WPARAM keys);
    virtual void OnMouseUp(int32_t x, int32_t y, UINT message, WPARAM keys);
    virtual void OnMouseMove(int32_t x, int32_t y, WPARAM keys);
    // x, y on the screen.
    virtual void OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t keys);
    virtual void OnMove(int32_t x, int32_t y);
    // The message's result.
    virtual LRESULT OnNotify(NMHDR* header);
    // The default processing follows whatever this does, so the painted area is validated.
    virtual void OnPaint();
    virtual void OnShow(uint32_t status);
    virtual void OnSize(uint32_t width, uint32_t height, uint32_t sizeType);
    // The default processing follows whatever this does. Leaves the message handled.
    virtual void OnSysCommand(uint32_t command);
    // Only for identifiers in the timer list (AddTimer), with the window lock held.
    virtual void OnTimer(uint32_t timerId, uint64_t userValue);
    // A brush; returned as it is, for dialogs too, while the message stays handled.
    virtual LRESULT OnCtlColorStatic();
    virtual LRESULT OnCtlColorDialog();
    // Every message, before all others. A handler that sets *handled claims the message: its
    // result stands and nothing else is called. The default claims nothing.
    virtual LRESULT OnRawMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 int32_t* handled);
    // WM_COMMAND with notification 0 from the standard button identifiers, before OnCommand.
    // They leave the message handled.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnAbort();
    virtual void OnCloseCommand();
    virtual void OnHelp();
    virtual void OnIgnore();
    virtual void OnNo();
    virtual void OnRetry();
    virtual void OnYes();

    // A new window of a class registered for this object; rectangle in the parent's client
    // coordinates (or the screen's). Window() stays null when no class could be registered.
    void Create(const wchar_t* title, const RECT& rectangle, uint32_t style, uint32_t extendedStyle,
                HWND parent);
    // Takes the window down, unregisters the class and unbinds; safe without a window.
    void Destroy();
    // Moves without resizing, reordering or activating; kKeep keeps a coordinate.
    void MoveTo(int32_t x, int32_t y);
    // Starts a platform timer whose WM_TIMER reaches OnTimer with userValue. False without a
    // window or when the platform refuses it.
    bool AddTimer(uint32_t timerId, uint64_t userValue, uint32_t milliseconds);

    HWND Window() const { return window_; }
    bool IsDialog() const { return dialog_; }
    const std::wstring& ClassName() const { return className_; }

    // The window procedure of every class that Create registers.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The dialog procedure a form hands to CreateDialogParamW or DialogBoxParamW, with the
    // object's address as the initialisation parameter, after calling Destroy.
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The module whose resources a form's dialogs come from: this library's, or the process's
    // when that is unknown.
    static HINSTANCE ResourceModule();
    // The object bound to window, or null.
    static XWindow* Lookup(HWND window);

  protected:
    // Asks for the default processing of the message being handled.
    void ClearHandled() { handled_ = 0; }
    bool IsHandled() const { return handled_ != 0; }

  private:
    struct TimerRecord {
        uint64_t id;
        uint64_t userValue;
    };

    void Bind(HWND window, bool dialog);
    void Unbind();
    // Forgets a window that the platform destroyed without Destroy (an owner or parent went).
    void ForgetDestroyedWindow();
    bool RegisterOwnClass();
    void KillTimers();
    LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DispatchOne(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Calls the operation for one message; false when the message is not one of the table's.
    bool Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void RouteCommand(WPARAM wParam, LPARAM lParam);
    void RouteTimer(WPARAM wParam);
    LRESULT Finish(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);

    int32_t handled_ = 0;
    HWND window_ = nullptr;
    bool dialog_ = false;
    std::wstring className_;
    std::vector<std::unique_ptr<TimerRecord>> timers_;
    TimerRecord* currentTimer_ = nullptr;
    // Re-entrant, as the platform's mutex is: an OnTimer may add a timer or take its window down.
    std::recursive_mutex windowLock_;
};
