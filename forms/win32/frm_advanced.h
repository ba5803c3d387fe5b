#pragma once
// The advanced dialog: the options of the settings string that the panel does not show, edited
// on a copy of the panel's record, with a live preview of the LAME options they give.
#include <windows.h>

#include <array>

#include "forms/advanced_entries.h"
#include "forms/advanced_record.h"
#include "toolkit/win32/icons.h"
#include "toolkit/win32/x_drop_list.h"
#include "toolkit/win32/x_tool_tip.h"
#include "toolkit/win32/x_window.h"

class frmEncoderSettings;

class frmAdvanced : public XWindow {
  public:
    frmAdvanced() = default;
    ~frmAdvanced() override;

    // Shows the modal dialog owned by the panel's window, on record, and returns when it ends:
    // 1 after OK or closing (record holds the dialog's choices), 0 after Cancel, -1 when the
    // dialog could not be shown.
    INT_PTR Run(const frmEncoderSettings& panel, AdvancedRecord& record);

  protected:
    // Closing keeps the choices, as OK does.
    void OnClose() override { OnOK(); }
    void OnCreate() override;
    void OnDestroy() override;
    LRESULT OnRawMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         int32_t* handled) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    // Each of the three lists: a new choice updates the preview.
    class _CmbQuality : public XDropList {
      public:
        explicit _CmbQuality(frmAdvanced& form) : form_(form) {}
        void OnChange(const std::u16string& text) override;

      private:
        frmAdvanced& form_;
    };

    void SetUpLists();
    void AttachToolTips();
    void Fill();
    // Reads the controls into the record.
    void Save();
    void UpdatePreview();
    AdvancedSelections ReadControls() const;

    const frmEncoderSettings* panel_ = nullptr;
    AdvancedRecord* record_ = nullptr;
    _CmbQuality frequencyList_{*this};
    _CmbQuality channelList_{*this};
    _CmbQuality qualityList_{*this};
    // Each entry draws its own copy.
    IconHolder frequencyIcon_;
    IconHolder channelIcon_;
    // The quality list's and the four check boxes'.
    std::array<XToolTip, 5> toolTips_;
};
