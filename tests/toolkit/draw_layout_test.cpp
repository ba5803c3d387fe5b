/*
 * Checks how a layout measures its content from the items added to it. Each add pushes the width
 * and height out to the item's far edge, and Finish applies the extra size and the minimum to that
 * result. Position words are resolved against a size of zero, since the content's size is not
 * known until the adds are done.
 */
#include "toolkit/draw_layout.h"

#include <gtest/gtest.h>

#include "toolkit/position_word.h"

using namespace position_word;

TEST(DrawLayout, ItemsReachTheirFarEdges) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so a row can carry its
        // own adds.
        void (*add)(DrawLayout&);
        ContentSize size;
    } const cases[] = {
        {"nothing", [](DrawLayout&) {}, {0, 0}},
        {"rectangle", [](DrawLayout& l) { l.AddRectangle(2, 3, 40, 12); }, {40, 12}},
        {"inverted rectangle reaches its larger corner",
         [](DrawLayout& l) { l.AddRectangle(40, 12, 2, 3); }, {40, 12}},
        {"line", [](DrawLayout& l) { l.AddLine(30, 2, 5, 9); }, {30, 9}},
        {"picture", [](DrawLayout& l) { l.AddPicture(4, 2, 16, 16); }, {20, 18}},
        {"text is padded by 4 and 1", [](DrawLayout& l) { l.AddText(10, 5, 30, 13); }, {44, 19}},
        {"text at y -5 counts as 0",
         [](DrawLayout& l) { l.AddText(0, Negative | 5, 30, 13); }, {34, 14}},
        {"text at the word -5 counts as 0", [](DrawLayout& l) { l.AddText(0, -5, 30, 13); },
         {34, 14}},
        {"anchored far resolves against zero",
         [](DrawLayout& l) { l.AddRectangle(0, 0, AnchorFar, AnchorFar); }, {0, 0}},
        {"far minus one counts as 0",
         [](DrawLayout& l) { l.AddRectangle(1, 0, AnchorFar | Negative | 1, AnchorFar); }, {1, 0}},
        {"centred picture counts from 0",
         [](DrawLayout& l) { l.AddPicture(AnchorMiddle | AlignCentre, 0, 16, 8); }, {16, 8}},
        {"the largest item wins",
         [](DrawLayout& l) {
             // Width and height grow separately: 50 comes from the rectangle, 30 from the picture.
             l.AddRectangle(0, 0, 50, 5);
             l.AddPicture(0, 0, 10, 30);
         },
         {50, 30}},
    };
    for (const Case& c : cases) {
        DrawLayout layout;
        c.add(layout);
        EXPECT_EQ(layout.Finish({}, {}), c.size) << c.what;
    }
}

TEST(DrawLayout, ExtraIsAddedThenRaisedToTheMinimum) {
    DrawLayout layout;
    // Finish leaves the layout unchanged, so one layout serves all four calls. With {6, 2} extra
    // and a minimum of {54, 40}, 50 + 6 = 56 stands and 30 + 2 = 32 is raised to 40.
    layout.AddRectangle(0, 0, 50, 30);
    EXPECT_EQ(layout.Finish({0, 0}, {80, 20}), (ContentSize{80, 30}));
    EXPECT_EQ(layout.Finish({6, 2}, {0, 0}), (ContentSize{56, 32}));
    EXPECT_EQ(layout.Finish({6, 2}, {54, 40}), (ContentSize{56, 40}));
    // 50 - 60 is -10, which the zero minimum lifts to 0.
    EXPECT_EQ(layout.Finish({-60, 0}, {0, 0}), (ContentSize{0, 30}));
}
