#pragma once
// A top-level window of enchost's own, in which a plug-in embeds its settings panel as a host
// does: the panel is a child of it, and enchost runs the message loop until the user closes it.
// Only the Windows build has one; elsewhere Open fails and says why.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace host::os {

class HostWindow {
  public:
    // One line each time a window of the panel appears, for tests that drive it with real input.
    using PositionReport = std::function<void(const std::string& line)>;

    HostWindow();
    ~HostWindow();  // takes the window down, and with it whatever it still holds
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // A visible window whose client area is width x height pixels; false with the reason when
    // this system has no windows for enchost.
    bool Open(const std::string& title, int32_t width, int32_t height, std::string* error);
    // The window as the plug-in contract passes it.
    uint64_t Handle() const;
    // Runs the message loop until the user closes the window with Escape or its close box; the
    // window stays, so that the panel in it can still be read. panel is the plug-in's panel
    // window: it gets the keyboard focus and its dialog keys (Tab, Space, Enter). With a report,
    // the screen rectangles of the panel's controls and of every dialog and open list that
    // appears on this thread are reported as lines
    //   "position <window> <control id> <left> <top> <width> <height>"
    // where window is "host" (this window, id 0), "panel", "dialog" (id 0: the window itself) or
    // "list" (the entries of an open drop-down list, by index).
    void RunUntilClosed(uint64_t panel, const PositionReport& report);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host::os
