#pragma once
// The slider (msctls_trackbar32) through which a form hears of scrolling: the form passes its
// messages to RouteMessage, which claims the slider's own scroll notifications for OnScroll.
#include <windows.h>

#include <cstdint>

class XTrackBar {
  public:
    XTrackBar() = default;
    XTrackBar(const XTrackBar&) = delete;
    XTrackBar& operator=(const XTrackBar&) = delete;
    virtual ~XTrackBar() = default;

    // Called with the form's handled flag already set; a handler that clears it lets the rest
    // of the form see the message too.
    virtual void OnScroll();

    void Setup(HWND slider) { slider_ = slider; }
    HWND Slider() const { return slider_; }
    // WM_HSCROLL and WM_VSCROLL from this slider set *handled and call OnScroll; everything else
    // passes untouched.
    LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int32_t* handled);

  private:
    HWND slider_ = nullptr;
};
