#pragma once
// What the encoding modes need of the panel's three controls: the mode list, the slider and the
// label beside it. The Windows form implements them on its combo box, trackbar and static text.
#include <cstdint>

#include "foundation/wide_string.h"

class ModeListControl {
  public:
    virtual ~ModeListControl() = default;
    virtual void Add(const char16_t* text) = 0;
    virtual int32_t Count() const = 0;
    // -1 when nothing is selected.
    virtual int32_t Selection() const = 0;
    virtual void Select(int32_t index) = 0;
};

class SliderControl {
  public:
    virtual ~SliderControl() = default;
    virtual void ClearTicks() = 0;
    virtual void SetRange(int32_t minimum, int32_t maximum) = 0;
    virtual void SetTickFrequency(int32_t frequency) = 0;
    virtual void SetPageSize(int32_t size) = 0;
    virtual int32_t Position() const = 0;
    // Redraws the slider at the new position.
    virtual void SetPosition(int32_t position) = 0;
};

class LabelControl {
  public:
    virtual ~LabelControl() = default;
    virtual void SetText(const WideString& text) = 0;
};
