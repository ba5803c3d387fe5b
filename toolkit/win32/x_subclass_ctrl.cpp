#include "toolkit/win32/x_subclass_ctrl.h"

XSubClassCtrl::~XSubClassCtrl() {
    Detach();
    *alive_ = false;
}

LRESULT XSubClassCtrl::OnSubclassMessage(HWND, UINT, WPARAM, LPARAM, int32_t*) { return 0; }

bool XSubClassCtrl::Attach(HWND control) {
    Detach();
    if (control == nullptr) return false;
    SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const LONG_PTR previous = SetWindowLongPtrW(control, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(&SubclassProc));
    if (previous == 0) {
        SetWindowLongPtrW(control, GWLP_USERDATA, 0);
        return false;
    }
    previous_ = reinterpret_cast<WNDPROC>(previous);
    control_ = control;
    return true;
}

void XSubClassCtrl::Detach() {
    if (control_ == nullptr) return;
    SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    control_ = nullptr;
    previous_ = nullptr;
}

LRESULT CALLBACK XSubClassCtrl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* object = reinterpret_cast<XSubClassCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr || object->previous_ == nullptr) return 0;
    // Taken before the handler, which may detach or even destroy the object.
    const WNDPROC previous = object->previous_;
    const std::shared_ptr<const bool> alive = object->alive_;
    int32_t handled = 0;
    const LRESULT result = object->OnSubclassMessage(window, message, wParam, lParam, &handled);
    // The control is going, whatever the handler did with the message: it gets its own
    // procedure back now, since its handle may soon name another window.
    if (*alive && message == WM_NCDESTROY && object->control_ == window) object->Detach();
    if (handled != 0) return result;
    // A handler that destroyed its object may have destroyed the control with it.
    if (!*alive && !IsWindow(window)) return result;
    return CallWindowProcW(previous, window, message, wParam, lParam);
}
