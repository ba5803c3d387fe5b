/*
 * Turns slider calls into messages to the bound trackbar.
 */
#include "forms/win32/track_bar_slider.h"

#include <commctrl.h>

void TrackBarSlider::ClearTicks() {
    // FALSE leaves the redraw to a later message.
    SendMessageW(trackBar_, TBM_CLEARTICS, FALSE, 0);
}

// The range is drawn once, with its second end: the slider keeps its position inside it.
void TrackBarSlider::SetRange(int32_t minimum, int32_t maximum) {
    SendMessageW(trackBar_, TBM_SETRANGEMIN, FALSE, minimum);
    SendMessageW(trackBar_, TBM_SETRANGEMAX, TRUE, maximum);
}

void TrackBarSlider::SetTickFrequency(int32_t frequency) {
    SendMessageW(trackBar_, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

void TrackBarSlider::SetPageSize(int32_t size) {
    SendMessageW(trackBar_, TBM_SETPAGESIZE, 0, size);
}

int32_t TrackBarSlider::Position() const {
    return static_cast<int32_t>(SendMessageW(trackBar_, TBM_GETPOS, 0, 0));
}

void TrackBarSlider::SetPosition(int32_t position) {
    // TRUE redraws the slider at once. The trackbar moves a position outside its range to the
    // nearest end.
    SendMessageW(trackBar_, TBM_SETPOS, TRUE, position);
}
