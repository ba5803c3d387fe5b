/*
 * Decides on each tick what a tooltip window should do next. Tick first clears the flags when the
 * mouse is outside, then goes to TickVisible or TickHidden. The owner carries out the returned
 * step and reports the window's visibility on the next tick.
 */
#include "toolkit/tool_tip_schedule.h"

#include <algorithm>

void ToolTipSchedule::Configure(uint32_t delay, uint32_t displayTime, bool fades) {
    delay_ = delay;
    displayTime_ = displayTime;
    fades_ = fades;
}

void ToolTipSchedule::Reset() {
    hovering_ = false;
    hoverStart_ = 0;
    shown_ = false;
    lastAlpha_ = -1;
}

ToolTipSchedule::Decision ToolTipSchedule::Tick(uint32_t now, bool inHotArea, bool visible) {
    if (!inHotArea) {
        hovering_ = false;
        shown_ = false;
    }
    if (visible) return TickVisible(now, inHotArea);
    // After an expiry shown_ is still set, which keeps the tooltip away until the mouse has left.
    if (!inHotArea || shown_) return {};
    return TickHidden(now);
}

ToolTipSchedule::Decision ToolTipSchedule::TickVisible(uint32_t now, bool inHotArea) {
    if (!inHotArea) return {Step::Hide};
    // Unsigned subtraction stays right when the tick count wraps between the two times.
    const uint32_t elapsed = now - shownAt_;
    if (displayTime_ != kUnlimited && elapsed > displayTime_) {
        shown_ = true;
        return {Step::Expire};
    }
    if (!fades_ || displayTime_ == 0 || displayTime_ == kUnlimited) return {};
    const int32_t alpha = FadeAlpha(displayTime_, elapsed);
    // Only a changed alpha is reported; the -1 set on showing equals no alpha, so the first one
    // goes out.
    if (alpha == lastAlpha_) return {};
    lastAlpha_ = alpha;
    return {Step::SetAlpha, alpha};
}

ToolTipSchedule::Decision ToolTipSchedule::TickHidden(uint32_t now) {
    if (!hovering_) {
        hovering_ = true;
        hoverStart_ = now;
        if (delay_ == 0) delay_ = kDefaultDelay;
        if (displayTime_ == 0) displayTime_ = kDefaultDisplayTime;
    }
    if (now - hoverStart_ <= delay_) return {};
    hovering_ = false;
    shownAt_ = now;
    shown_ = true;
    lastAlpha_ = -1;
    return {Step::Show};
}

int32_t ToolTipSchedule::FadeAlpha(uint32_t displayTime, uint32_t elapsed) {
    if (displayTime == 0 || displayTime == kUnlimited) return 255;
    const uint32_t fadeLength = std::min(displayTime / 3, kLongestFade);
    if (fadeLength == 0) return 255;
    const uint32_t fadeStart = displayTime - fadeLength;
    if (elapsed <= fadeStart) return 255;
    // For a display time of 9000 the fade lasts 2500 and starts at 6500; at 7500, 1000 ms into it,
    // alpha is 255 - 102 = 153.
    const uint64_t into = std::min(elapsed - fadeStart, fadeLength);
    return static_cast<int32_t>(255 - into * 255 / fadeLength);
}
