#pragma once
// The panel's controls held in memory, behaving as the Windows controls do: a slider keeps its
// position inside its range, a list selection beyond the entries selects nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "forms/encoding_modes.h"
#include "forms/mode_controls.h"

class MemoryList : public ModeListControl {
  public:
    void Add(const char16_t* text) override { entries.emplace_back(text); }
    int32_t Count() const override { return static_cast<int32_t>(entries.size()); }
    int32_t Selection() const override { return selection; }
    void Select(int32_t index) override { selection = index >= 0 && index < Count() ? index : -1; }

    std::vector<std::u16string> entries;
    int32_t selection = -1;
};

class MemorySlider : public SliderControl {
  public:
    void ClearTicks() override { ++tickClears; }
    void SetRange(int32_t low, int32_t high) override {
        minimum = low;
        maximum = high;
        position = std::clamp(position, minimum, maximum);
    }
    void SetTickFrequency(int32_t frequency) override { tickFrequency = frequency; }
    void SetPageSize(int32_t size) override { pageSize = size; }
    int32_t Position() const override { return position; }
    void SetPosition(int32_t at) override { position = std::clamp(at, minimum, maximum); }

    int32_t minimum = 0, maximum = 100, tickFrequency = 0, pageSize = 0, position = 0;
    int tickClears = 0;
};

class MemoryLabel : public LabelControl {
  public:
    void SetText(const WideString& value) override { text = std::u16string(value.View()); }

    std::u16string text;
};

// The three controls and the modes that run them.
struct MemoryPanel {
    MemoryList list;
    MemorySlider slider;
    MemoryLabel label;
    clEncodingModes modes{&list, slider, label};
};
