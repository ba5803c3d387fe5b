// Without a window layer there is no panel: Show makes no window, so Write never changes the
// text, which stays empty.
#include "plugin/settings_panel.h"

struct SettingsPanel::Backend {};

SettingsPanel::SettingsPanel() = default;
SettingsPanel::~SettingsPanel() = default;

uint64_t SettingsPanel::Show(uint64_t, int32_t, int32_t, const char16_t*) {
    return 0;
}

void SettingsPanel::Write(bool, WideString&) {}
