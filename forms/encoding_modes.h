#pragma once
// The panel's encoding modes: the list of modes, what the slider means in each, the label that
// describes its position, and the mode part of the settings string.
#include <cstdint>

#include "forms/mode_controls.h"
#include "foundation/wide_string.h"
#include "settings/settings_string.h"

enum class EncodingMode : int32_t { Vbr = 0, Cbr = 1, Abr = 2, FreeFormat = 3 };

// The list text of each mode, in list order.
const char16_t* ModeListText(EncodingMode mode);

// Stands for the mode's own default: -V 4, 160 kbit/s or 384 kbit/s.
inline constexpr int32_t kModeDefault = -1;

// What the settings string says about the mode: for VBR the quality index (quality * 2), for
// the others the bit rate in kbit/s.
struct ModeValue {
    EncodingMode mode = EncodingMode::Vbr;
    int32_t value = kModeDefault;
};
ModeValue ReadModeValue(const ParsedSettings& parsed);

// The quality text of a VBR quality index: 4 gives "2", 5 gives "2.5".
WideString QualityText(int32_t qualityIndex);
// The label for a slider position in a mode.
WideString ModeLabel(EncodingMode mode, int32_t position);

// Runs the mode list, the slider and the label together. The list may be absent (then the mode is
// VBR); the controls must outlive this object.
class clEncodingModes {
  public:
    clEncodingModes(ModeListControl* list, SliderControl& slider, LabelControl& label)
        : list_(list), slider_(slider), label_(label) {}

    // Adds the modes; with cbrOnly only constant bit rate.
    void FillList(bool cbrOnly);
    // Selects the mode's entry, the one entry when the list holds only constant bit rate.
    void SelectMode(EncodingMode mode);
    EncodingMode CurrentMode() const;
    // Scales the slider for the current mode and places it for value (kModeDefault: the default).
    void ApplyMode(int32_t value);
    void UpdateLabel();
    // The mode part that begins the settings string, without a leading space.
    WideString WriteModeText() const;

  private:
    ModeListControl* list_;
    SliderControl& slider_;
    LabelControl& label_;
};
