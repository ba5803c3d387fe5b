#pragma once
// The encoding modes' list on the panel's real drop-down combo box.
#include <windows.h>

#include "forms/mode_controls.h"

class ComboModeList : public ModeListControl {
  public:
    void Bind(HWND comboBox) { comboBox_ = comboBox; }

    void Add(const char16_t* text) override;
    int32_t Count() const override;
    int32_t Selection() const override;
    void Select(int32_t index) override;

  private:
    HWND comboBox_ = nullptr;
};
