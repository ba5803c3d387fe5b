#pragma once
// The settings panel the host embeds in its own window: the encoding mode, its slider and label,
// the "Advanced" button for the other options, the help button and the LAME logo. It is opened
// from a settings string and writes its state back as one.
#include <windows.h>

#include <cstdint>

#include "forms/advanced_record.h"
#include "forms/encoding_modes.h"
#include "forms/win32/combo_mode_list.h"
#include "forms/win32/static_label.h"
#include "forms/win32/track_bar_slider.h"
#include "foundation/wide_string.h"
#include "toolkit/win32/button_host.h"
#include "toolkit/win32/memory_bitmap.h"
#include "toolkit/win32/x_button.h"
#include "toolkit/win32/x_drop_list.h"
#include "toolkit/win32/x_track_bar.h"
#include "toolkit/win32/x_window.h"

class frmEncoderSettings : public XWindow {
  public:
    frmEncoderSettings() = default;
    ~frmEncoderSettings() override;

    // Takes down the window it has, then opens the panel at x, y in parent's client area showing
    // settings. The panel's window; null when it could not be made.
    HWND Open(HWND parent, int32_t x, int32_t y, const char16_t* settings);
    // The settings string the panel shows; the window is taken down unless keepOpen. Without a
    // window: what the panel showed when its window went, empty when it never had one.
    WideString WriteSettings(bool keepOpen);
    // The settings string of the panel's mode and slider with record's options (the advanced
    // dialog's preview).
    WideString SettingsWith(const AdvancedRecord& record) const;
    const AdvancedRecord& Record() const { return record_; }

  protected:
    void OnCreate() override;
    void OnDestroy() override;
    LRESULT OnRawMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         int32_t* handled) override;

  private:
    // The mode list: choosing another mode puts the slider on that mode's default.
    class _CmbEncoding : public XDropList {
      public:
        explicit _CmbEncoding(frmEncoderSettings& form) : form_(form) {}
        void OnChange(const std::u16string& text) override;

      private:
        frmEncoderSettings& form_;
    };
    // The slider: each move rewrites the label.
    class _TrackBar : public XTrackBar {
      public:
        explicit _TrackBar(frmEncoderSettings& form) : form_(form) {}
        void OnScroll() override;

      private:
        frmEncoderSettings& form_;
    };

    // The help button: opens the host's help page on this plug-in.
    class _cmdHelp : public XButton {
      public:
        void OnClick(int32_t mouseButton) override;
    };

    void StartButtons();
    void LoadLogo();
    // Copies the logo to the client area's lower right corner.
    void PaintLogo();
    void RunAdvanced();

    WideString settings_;  // what the latest Open was given
    AdvancedRecord record_;
    int32_t x_ = 0;
    int32_t y_ = 0;
    ButtonHost buttons_;
    _cmdHelp cmdHelp_;
    MemoryBitmap logo_;
    _CmbEncoding cmbEncoding_{*this};
    _TrackBar trackBar_{*this};
    ComboModeList list_{cmbEncoding_};
    TrackBarSlider slider_;
    StaticLabel label_;
    clEncodingModes modes_{&list_, slider_, label_};
    WideString lastText_;  // what the panel showed when its window went
};
