// The Windows DLL's panel: the settings form as a child dialog of the host's window, on the
// host's user-interface thread, which makes every call here.
#include "plugin/settings_panel.h"

#include "forms/win32/frm_encoder_settings.h"

struct SettingsPanel::Backend {
    frmEncoderSettings form;
};

SettingsPanel::SettingsPanel() : backend_(std::make_unique<Backend>()) {}
SettingsPanel::~SettingsPanel() = default;

uint64_t SettingsPanel::Show(uint64_t parentWindow, int32_t x, int32_t y,
                             const char16_t* settings) {
    const HWND window =
        backend_->form.Open(reinterpret_cast<HWND>(parentWindow), x, y, settings);
    return reinterpret_cast<uint64_t>(window);
}

void SettingsPanel::Write(bool keepOpen, WideString& text) {
    text = backend_->form.WriteSettings(keepOpen);
}
