#pragma once
// When a tooltip shows, fades and goes, decided from the tick count and whether the mouse is in
// the tooltip's hot area; the window work is its owner's. All times are 32-bit milliseconds of a
// wrapping tick count, compared by difference.
#include <cstdint>

class ToolTipSchedule {
  public:
    static constexpr uint32_t kDefaultDelay = 1000;
    static constexpr uint32_t kDefaultDisplayTime = 10000;
    // A display time that never ends and never fades.
    static constexpr uint32_t kUnlimited = 0xFFFFFFFF;
    static constexpr uint32_t kLongestFade = 2500;

    enum class Step {
        Nothing,
        Show,      // create and show the window; it counts as shown even if that fails
        Hide,      // the mouse left: take the window down
        Expire,    // the display time is over: take it down until the mouse leaves and returns
        SetAlpha,  // give the window the alpha of the decision
    };
    struct Decision {
        Step step = Step::Nothing;
        int32_t alpha = 255;
    };

    // delay and displayTime as given (0: the defaults, applied when hovering starts); fades:
    // whether the window is layered.
    void Configure(uint32_t delay, uint32_t displayTime, bool fades);
    // Back to detached: not hovering, not shown.
    void Reset();
    Decision Tick(uint32_t now, bool inHotArea, bool visible);

    bool Hovering() const { return hovering_; }
    // Set from showing until the mouse leaves the hot area.
    bool ShownFlag() const { return shown_; }
    uint32_t Delay() const { return delay_; }
    uint32_t DisplayTime() const { return displayTime_; }

    // The alpha at elapsed milliseconds after showing: opaque, then linear down to 0 over
    // min(displayTime / 3, 2500) ms that end at displayTime. 255 for a time without fading.
    static int32_t FadeAlpha(uint32_t displayTime, uint32_t elapsed);

  private:
    Decision TickVisible(uint32_t now, bool inHotArea);
    Decision TickHidden(uint32_t now);

    uint32_t delay_ = 0;
    uint32_t displayTime_ = 0;
    bool fades_ = true;
    bool hovering_ = false;
    uint32_t hoverStart_ = 0;
    uint32_t shownAt_ = 0;
    bool shown_ = false;
    int32_t lastAlpha_ = -1;
};
