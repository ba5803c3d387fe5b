// The tooltip's timing over a clock and a mouse of the test's own, ticked every 50 ms as the
// manager thread ticks it.
#include "toolkit/tool_tip_schedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Step = ToolTipSchedule::Step;

// What a run of ticks saw, in milliseconds after the mouse first came into the hot area; -1 for
// never.
struct TickRecord {
    int64_t shown = -1;
    int64_t firstFade = -1;  // first alpha below 255
    int64_t expired = -1;
    int64_t hidden = -1;
    int32_t lastAlpha = 255;
    int shows = 0;
};

// Ticks from start for duration ms; inHot(elapsed) says where the mouse is. The window is
// visible from a Show until a Hide or an Expire, as the owner makes it.
TickRecord Simulate(ToolTipSchedule& schedule, uint32_t start, uint32_t duration,
             const std::function<bool(uint32_t)>& inHot, uint32_t step = 50) {
    TickRecord run;
    bool visible = false;
    for (uint32_t elapsed = 0; elapsed <= duration; elapsed += step) {
        const ToolTipSchedule::Decision decision = schedule.Tick(start + elapsed, inHot(elapsed), visible);
        switch (decision.step) {
        case Step::Show:
            visible = true;
            run.lastAlpha = 255;
            ++run.shows;
            if (run.shown < 0) run.shown = elapsed;
            break;
        case Step::SetAlpha:
            EXPECT_TRUE(visible);
            EXPECT_LE(decision.alpha, run.lastAlpha) << "alpha rises at " << elapsed;
            run.lastAlpha = decision.alpha;
            if (decision.alpha < 255 && run.firstFade < 0) run.firstFade = elapsed;
            break;
        case Step::Expire:
            visible = false;
            if (run.expired < 0) run.expired = elapsed;
            break;
        case Step::Hide:
            visible = false;
            if (run.hidden < 0) run.hidden = elapsed;
            break;
        case Step::Nothing: break;
        }
    }
    return run;
}

TEST(ToolTipSchedule, ShowsAfterTheDelayFadesAndExpiresOnce) {
    struct Case {
        const char* name;
        uint32_t delay, displayTime;
        bool fades;
        int64_t shown, firstFadeAfterShown, expiredAfterShown;  // -1: never
        int32_t lastAlpha;
    } cases[] = {
        // 0 means the defaults: shown at the first tick past 1000 ms, opaque for 7500 ms.
        {"defaults", 0, 0, true, 1050, 7550, 10050, 0},
        {"display 3000", 0, 3000, true, 1050, 2050, 3050, 0},
        {"delay 300", 300, 3000, true, 350, 2050, 3050, 0},
        {"unlimited stays opaque", 0, ToolTipSchedule::kUnlimited, true, 1050, -1, -1, 255},
        {"not layered", 0, 3000, false, 1050, -1, 3050, 255},
        // A fade of 0 ms is no fade.
        {"display 2", 0, 2, true, 1050, -1, 50, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t start : {5000u, 0xFFFFFF00u}) {  // also across the tick count's wrap
            ToolTipSchedule schedule;
            schedule.Configure(c.delay, c.displayTime, c.fades);
            const TickRecord run = Simulate(schedule, start, 60000, [](uint32_t) { return true; });
            EXPECT_EQ(run.shown, c.shown);
            EXPECT_EQ(run.shows, 1) << "taken down, it waits for the mouse to leave";
            EXPECT_EQ(run.firstFade, c.firstFadeAfterShown < 0 ? -1 : c.shown + c.firstFadeAfterShown);
            EXPECT_EQ(run.expired, c.expiredAfterShown < 0 ? -1 : c.shown + c.expiredAfterShown);
            EXPECT_EQ(run.lastAlpha, c.lastAlpha);
            EXPECT_EQ(run.hidden, -1);
        }
    }
}

TEST(ToolTipSchedule, NothingBeforeTheDelayPasses) {
    ToolTipSchedule schedule;
    schedule.Configure(0, 0, true);
    EXPECT_EQ(Simulate(schedule, 100, 1000, [](uint32_t) { return true; }, 100).shown, -1);
    // At exactly the delay it is still not more than the delay.
    EXPECT_EQ(schedule.Tick(1100, true, false).step, Step::Nothing);
    EXPECT_EQ(schedule.Tick(1101, true, false).step, Step::Show);
}

TEST(ToolTipSchedule, LeavingHidesAndStartsTheHoverAgain) {
    ToolTipSchedule schedule;
    schedule.Configure(0, 3000, true);
    // In for 700 ms, out, in again at 1000: the hover starts afresh, so 2000 passes unshown.
    TickRecord run = Simulate(schedule, 1000, 2000, [](uint32_t t) { return t < 700 || t >= 1000; });
    EXPECT_EQ(run.shown, -1);
    EXPECT_TRUE(schedule.Hovering());

    // Shown, then the mouse leaves: hidden at once, and shown again after a new delay.
    schedule.Reset();
    run = Simulate(schedule, 1000, 6000, [](uint32_t t) { return t < 1500 || t >= 2000; });
    EXPECT_EQ(run.shown, 1050);
    EXPECT_EQ(run.hidden, 1500);
    EXPECT_EQ(run.shows, 2);

    // Expired, out, in: shown again.
    schedule.Reset();
    run = Simulate(schedule, 1000, 9000, [](uint32_t t) { return t < 5000 || t >= 5100; });
    EXPECT_EQ(run.expired, 4100);
    EXPECT_EQ(run.shows, 2);
}

TEST(ToolTipSchedule, AForcedPositionShowsAfterOneMillisecond) {
    ToolTipSchedule schedule;
    schedule.Configure(1, 0, true);
    EXPECT_EQ(schedule.Tick(7000, true, false).step, Step::Nothing);
    EXPECT_EQ(schedule.Tick(7002, true, false).step, Step::Show);
    EXPECT_EQ(schedule.DisplayTime(), ToolTipSchedule::kDefaultDisplayTime);
}

TEST(ToolTipSchedule, FadeAlphaFallsLinearlyOverItsLength) {
    struct Case {
        uint32_t displayTime, elapsed;
        int32_t alpha;
    } cases[] = {
        {10000, 0, 255},   {10000, 7500, 255}, {10000, 8750, 128}, {10000, 9999, 1},
        {10000, 10000, 0}, {3000, 2000, 255},  {3000, 2500, 128},  {3000, 3000, 0},
        // The fade never passes 2500 ms.
        {60000, 57500, 255}, {60000, 58750, 128},
        {2, 1, 255}, {0, 5, 255}, {ToolTipSchedule::kUnlimited, 0xFFFFFFF0u, 255},
        // Past the end it stays at 0 rather than wrapping.
        {3000, 5000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolTipSchedule::FadeAlpha(c.displayTime, c.elapsed), c.alpha)
            << c.displayTime << " ms at " << c.elapsed;
}

}  // namespace
