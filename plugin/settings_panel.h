#pragma once
// The encoder's settings panel, as the build's user interface provides it: the Windows DLL shows
// its dialogs, a build without a window layer shows nothing. Each build compiles one backend.
#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"

class SettingsPanel {
  public:
    SettingsPanel();
    ~SettingsPanel();
    SettingsPanel(const SettingsPanel&) = delete;
    SettingsPanel& operator=(const SettingsPanel&) = delete;

    // Takes down a panel that is open, then opens one at x, y inside parentWindow showing
    // settings. The panel's window handle; 0 when none could be made.
    uint64_t Show(uint64_t parentWindow, int32_t x, int32_t y, const char16_t* settings);
    // The settings string the panel shows, into text; the panel closes unless keepOpen. Without
    // an open panel text gets what the last panel showed when it closed, and stays as it is when
    // no panel ever opened.
    void Write(bool keepOpen, WideString& text);

  private:
    struct Backend;
    std::unique_ptr<Backend> backend_;
};
