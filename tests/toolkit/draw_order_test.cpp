/*
 * Checks which items of a drawing are painted and in what order. SequenceCounter hands out or
 * keeps the sequence numbers of adds, and PaintSchedule sorts by such numbers, then by kind, then
 * by add order. Order takes the current state and drops the items whose mask it does not satisfy,
 * so one schedule can be asked again for another state.
 */
#include "toolkit/draw_order.h"

#include <gtest/gtest.h>

// Every bit of the mask must be set in the state: 6 in 4 fails because bit 2 is missing. A zero
// mask asks for nothing and so passes in any state.
TEST(DrawOrder, MaskRule) {
    struct Case {
        uint32_t mask, state;
        bool drawn;
    } const cases[] = {
        {0, 0, true},  {0, 0xFFFF, true}, {6, 7, true},      {6, 4, false}, {6, 6, true},
        {6, 2, false}, {0x04, 0x104, true}, {0x104, 0x04, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassesMask(c.mask, c.state), c.drawn) << c.mask << " in " << c.state;
    }
}

TEST(DrawOrder, SequenceNumbersOfTheAdds) {
    struct Step {
        int32_t requested, stored, nextAfter;
    };
    // A list's adds in turn: 0 takes the next number; others are kept and push the next on.
    const Step steps[] = {
        {0, 0, 1}, {0, 1, 2}, {5, 5, 6}, {0, 6, 7}, {3, 3, 7}, {0, 7, 8}, {-4, -4, 8},
        {INT32_MAX, INT32_MAX, INT32_MAX}, {0, INT32_MAX, INT32_MAX},
    };
    // One counter runs through all the steps, so their order matters. A request below the next
    // number, such as 3 when it is 7, is kept without moving it back; at INT32_MAX the counter
    // stays put instead of overflowing.
    SequenceCounter counter;
    for (const Step& s : steps) {
        EXPECT_EQ(counter.Take(s.requested), s.stored) << s.requested;
        EXPECT_EQ(counter.Next(), s.nextAfter) << s.requested;
    }
    counter.Reset();
    EXPECT_EQ(counter.Take(0), 0);
}

TEST(DrawOrder, CopiesMoveByOne) {
    EXPECT_EQ(CopiedSequence(0), 1);
    EXPECT_EQ(CopiedSequence(41), 42);
    // The largest number has no successor and stays itself.
    EXPECT_EQ(CopiedSequence(INT32_MAX), INT32_MAX);
}

TEST(DrawOrder, BySequenceThenKindThenAddOrder) {
    PaintSchedule schedule;
    schedule.Add(DrawKind::Text, 0, 0, 0);
    schedule.Add(DrawKind::Text, 1, 0, 0);
    schedule.Add(DrawKind::Fill, 0, 0, 0);
    schedule.Add(DrawKind::Frame, 0, 0, 0);
    schedule.Add(DrawKind::Gradient, 0, 0, 0);  // gradients paint before frames
    schedule.Add(DrawKind::Box, 0, 1, 0);
    schedule.Add(DrawKind::Fill, 1, 2, 0);
    schedule.Add(DrawKind::Icon, 0, 0, 0);
    schedule.Add(DrawKind::Image, 0, 0, 0);
    schedule.Add(DrawKind::Line, 0, 0, 0);  // lines before images
    const std::vector<ScheduledItem> expected = {
        {DrawKind::Fill, 0},  {DrawKind::Gradient, 0}, {DrawKind::Frame, 0}, {DrawKind::Line, 0},
        {DrawKind::Image, 0}, {DrawKind::Icon, 0},     {DrawKind::Text, 0},  {DrawKind::Text, 1},
        {DrawKind::Box, 0},   {DrawKind::Fill, 1},
    };
    EXPECT_EQ(schedule.Order(0), expected);
}

TEST(DrawOrder, MaskedAndNegativeItemsAreLeftOut) {
    PaintSchedule schedule;
    schedule.Add(DrawKind::Fill, 0, 0, 0);
    schedule.Add(DrawKind::Box, 0, 1, 0x04);
    schedule.Add(DrawKind::Text, 0, 2, 0x08);
    // Its mask of 0 would pass in any state; the sequence of -1 alone keeps it out of both lists.
    schedule.Add(DrawKind::Text, 1, -1, 0);
    EXPECT_EQ(schedule.Order(0x04),
              (std::vector<ScheduledItem>{{DrawKind::Fill, 0}, {DrawKind::Box, 0}}));
    EXPECT_EQ(schedule.Order(0x08),
              (std::vector<ScheduledItem>{{DrawKind::Fill, 0}, {DrawKind::Text, 0}}));
}
