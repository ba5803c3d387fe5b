#pragma once
// The encoding modes' label on the panel's real static text.
#include <windows.h>

#include "forms/mode_controls.h"

class StaticLabel : public LabelControl {
  public:
    void Bind(HWND text) { text_ = text; }
    void SetText(const WideString& text) override;

  private:
    HWND text_ = nullptr;
};
