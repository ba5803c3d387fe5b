/*
 * Recognises one slider's scroll messages by the control handle in lParam and hands them on to
 * OnScroll.
 */
#include "toolkit/win32/x_track_bar.h"

void XTrackBar::OnScroll() {}

LRESULT XTrackBar::RouteMessage(HWND, UINT message, WPARAM, LPARAM lParam, int32_t* handled) {
    if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
    if (slider_ == nullptr || reinterpret_cast<HWND>(lParam) != slider_ || handled == nullptr) return 0;
    *handled = 1;
    OnScroll();
    return 0;
}
