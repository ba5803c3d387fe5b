#pragma once
// The encoding modes' list on the panel's real drop-down combo box, whose entries the toolkit's
// drop-down list draws.
#include <windows.h>

#include "forms/mode_controls.h"
#include "toolkit/win32/x_drop_list.h"

class ComboModeList : public ModeListControl {
  public:
    // list must outlive this object; its combo box is the one Setup gave it.
    explicit ComboModeList(XDropList& list) : list_(list) {}

    void Add(const char16_t* text) override;
    int32_t Count() const override;
    int32_t Selection() const override;
    void Select(int32_t index) override;

  private:
    XDropList& list_;
};
