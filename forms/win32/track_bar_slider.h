/*
 * Keeps only a window handle, which it does not own; the position is asked from the control each
 * time. Bind comes first, and again with null when the window goes.
 */
#pragma once
// The encoding modes' slider on the panel's real trackbar (msctls_trackbar32).
#include <windows.h>

#include "forms/mode_controls.h"

class TrackBarSlider : public SliderControl {
  public:
    void Bind(HWND trackBar) { trackBar_ = trackBar; }

    void ClearTicks() override;
    void SetRange(int32_t minimum, int32_t maximum) override;
    void SetTickFrequency(int32_t frequency) override;
    void SetPageSize(int32_t size) override;
    int32_t Position() const override;
    void SetPosition(int32_t position) override;

  private:
    HWND trackBar_ = nullptr;
};
