#pragma once
// The settings panel's reading and writing of the settings string: what it opens with, and the
// text it hands back to the host.
#include "forms/advanced_record.h"
#include "forms/encoding_modes.h"
#include "foundation/wide_string.h"

// What a settings string opens the panel with.
struct PanelSettings {
    bool cbrOnly = false;  // the host allows constant bit rates only
    ModeValue mode;
    AdvancedRecord record;
};

PanelSettings ReadPanelSettings(const char16_t* settings);
// Fills the mode list, selects the mode and places the slider, which writes the label.
void ShowModeSettings(const PanelSettings& settings, clEncodingModes& modes);
// The settings string: the mode text (WriteModeText) and then every option of the record that
// differs from its default. It always reads back into the same record.
WideString WritePanelSettings(const WideString& modeText, const AdvancedRecord& record);
