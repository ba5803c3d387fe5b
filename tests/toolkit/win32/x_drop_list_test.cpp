/*
 * Drives a drop list against a real owner-drawn combo box and checks what it paints, answers and
 * reports. The fixture makes a parent window whose messages are routed to the list, so both the
 * combo box's own notifications and the messages a test sends take the same path through
 * RouteMessage. Painting is judged by pixels: a hand-made WM_DRAWITEM goes through the parent into
 * a memory bitmap, which is then probed at single points or counted by colour. Callbacks are
 * judged by the event strings that a recording subclass collects in order. A test must set up the
 * list before adding entries, and must install a substitute colour reader before either.
 */
#include "toolkit/win32/x_drop_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/fixture_ids.h"
#include "support/gui_resources.h"
#include "support/message_pump.h"
#include "support/routing_parent.h"
#include "toolkit/position_word.h"
#include "toolkit/win32/brush_holder.h"
#include "toolkit/win32/screen_dpi.h"

namespace {

constexpr int kComboId = 1234;
// Colours are in GDI's 0x00BBGGRR order, as GetPixel returns them: 0xFBF1E5 is red E5, green F1,
// blue FB.
constexpr uint32_t kLightBlue = 0xFBF1E5, kSilver = 0xC0C0C0, kBlack = 0, kWhite = 0xFFFFFF;

// A drop list that records its events.
class RecordingDropList : public XDropList {
  public:
    std::vector<std::u16string> events;
    // Runs inside OnChange, after the event is recorded, so a test can send messages while the
    // list is still handling the one that caused the change. When empty it is skipped.
    std::function<void()> duringChange;
    void OnChange(const std::u16string& text) override {
        events.push_back(u"change " + text);
        if (duringChange) duringChange();
    }
    void OnSelectionEvent(int32_t*, int32_t notification) override {
        // Everything that is not CBN_SELCHANGE is recorded as "edit", so an unexpected
        // notification shows up in an exact comparison of the events.
        events.push_back(notification == CBN_SELCHANGE ? u"selection" : u"edit");
    }
    void OnDropDown() override { events.push_back(u"drop down"); }
    void OnCloseUp() override { events.push_back(u"close up"); }
};

struct ColourTable {
    uint32_t window, highlight, windowText, highlightText;
};
// The four values differ from each other, so the colour of a pixel tells which system colour was
// used for it.
ColourTable greyDesktop{0xE8E0D8, 0x996633, 0x202020, 0xFFFFFF};
uint32_t ReadGreyDesktop(int index) {
    switch (index) {
        case COLOR_WINDOW: return greyDesktop.window;
        case COLOR_HIGHLIGHT: return greyDesktop.highlight;
        case COLOR_WINDOWTEXT: return greyDesktop.windowText;
        case COLOR_HIGHLIGHTTEXT: return greyDesktop.highlightText;
        // Green is none of the table's colours, so a colour asked for by any other index cannot
        // pass for an expected one.
        default: return 0x00FF00;
    }
}

class XDropListTest : public testing::Test {
  protected:
    // The parent has to exist before its child is added. The route is set only after the combo box
    // is created, so messages sent to the parent during creation do not reach the list. The 300 by
    // 40 canvas leaves room around the largest drawing, which ends at column 270 and row 30.
    void SetUp() override {
        ASSERT_NE(parent.window, nullptr);
        combo = AddCombo();
        ASSERT_NE(combo, nullptr);
        parent.route = [this](HWND w, UINT m, WPARAM wp, LPARAM lp, int32_t* handled) {
            return list.RouteMessage(w, m, wp, lp, handled);
        };
        ASSERT_TRUE(canvas.Create(nullptr, 300, 40));
    }
    // Runs while the combo box still exists, because the fixture's members are destroyed only
    // afterwards. Tests that have already released the list rely on a second Release being
    // harmless.
    void TearDown() override { list.Release(); }

    // CBS_OWNERDRAWFIXED makes the control ask its parent to measure and draw, while
    // CBS_HASSTRINGS keeps the texts in the control itself. A second call gives another combo box
    // with the same id, which only its handle tells apart.
    HWND AddCombo() const {
        return parent.AddChild(L"COMBOBOX", WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                                CBS_HASSTRINGS, kComboId, {10, 10, 230, 210});
    }

    // The array must end with nullptr, which stops the loop.
    void Fill(const char16_t* const* texts) {
        list.Setup(combo, 20);
        for (; *texts != nullptr; ++texts) list.AddEntry(*texts);
    }
    // A WM_DRAWITEM for the entry through the parent window, into the canvas at left.
    LRESULT Draw(int32_t index, UINT state, int width = 200, int height = 20, int left = 0) {
        BrushHolder clear;
        clear.Set(0x00FF00);  // green: whatever the entry leaves undrawn shows
        canvas.Fill(clear.Brush());
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = kComboId;
        // An index of -1 becomes 0xFFFFFFFF, the itemID Windows uses when there is no entry to
        // draw.
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = combo;
        item.hDC = canvas.Context();
        item.rcItem = {left, 0, left + width, height};
        return SendMessageW(parent.window, WM_DRAWITEM, kComboId, reinterpret_cast<LPARAM>(&item));
    }
    uint32_t At(int x, int y) const { return GetPixel(canvas.Context(), x, y); }
    // Covers the half-open range from left to right, by default the same 200 by 20 area that Draw
    // uses. Only exact matches count, so blended pixels at the edges of smoothed letters are left
    // out; that is why text is checked with a lower bound.
    int Count(uint32_t colour, int left = 0, int right = 200, int height = 20) const {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = left; x < right; ++x) count += At(x, y) == colour ? 1 : 0;
        }
        return count;
    }

    RoutingParent parent;
    HWND combo = nullptr;
    RecordingDropList list;
    MemoryBitmap canvas;
};

const char16_t* const kModes[] = {u"Variable Bit Rate (VBR)", u"Constant Bit Rate (CBR)",
                                  u"Average Bit Rate (ABR)", nullptr};

}  // namespace

TEST_F(XDropListTest, SetupGivesHeightsAndTheFont) {
    list.Setup(combo, 20);
    EXPECT_EQ(list.ControlId(), kComboId);
    // Two heights exist side by side: the one answered to WM_MEASUREITEM comes from 16, whatever
    // Setup is given, while the entries get the 20 passed here.
    EXPECT_EQ(list.MeasuredEntryHeight(), ScaleForDpi(16));
    EXPECT_EQ(list.EntryHeight(), ScaleForDpi(20));
    EXPECT_EQ(list.FontHeight(), ScaleForDpi(13));
    // Index 0 asks for the height of the list's entries; -1 would ask for that of the closed
    // field.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), ScaleForDpi(20));
    // The field's height is not checked: Wine answers a height set for it with two pixels of
    // padding added, and works it out again from the font when the font arrives.
    ASSERT_NE(list.Font(), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(combo, WM_GETFONT, 0, 0)), list.Font());
    LOGFONTW font{};
    GetObjectW(list.Font(), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // A positive lfHeight asks for a cell height; a negative one would ask for a character height
    // and give larger letters.
    EXPECT_EQ(font.lfHeight, ScaleForDpi(13));

    // The high 16 bits of the caller's height are kept as they are.
    XDropList other;
    other.Setup(nullptr, 0x30000 | 18);
    // Only the 18 in the low word is scaled: at a doubled scale 0x30012 would become 0x30024, not
    // 0x60024.
    EXPECT_EQ(other.EntryHeight(), 0x30000 + ScaleForDpi(18));

    list.Release();  // the combo box keeps no font that is gone
    EXPECT_EQ(SendMessageW(combo, WM_GETFONT, 0, 0), 0);
}

TEST_F(XDropListTest, MeasureItemAnswersForThisComboBoxOnly) {
    list.Setup(combo, 20);
    MEASUREITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = kComboId;
    item.itemHeight = 99;
    EXPECT_EQ(SendMessageW(parent.window, WM_MEASUREITEM, kComboId, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(item.itemHeight, static_cast<UINT>(ScaleForDpi(16)));
    struct Other {
        // Each row differs from the real combo box in one point, the id or the control type, so
        // the list has to compare both before it answers.
        UINT type, id;
    } const others[] = {{ODT_COMBOBOX, kComboId + 1}, {ODT_LISTBOX, kComboId}, {ODT_BUTTON, kComboId}};
    for (const Other& o : others) {
        MEASUREITEMSTRUCT foreign{};
        foreign.CtlType = o.type;
        foreign.CtlID = o.id;
        foreign.itemHeight = 99;
        int32_t handled = 0;
        // Called directly instead of through the parent, so that the handled flag can be seen; the
        // height of 99 shows that the structure was not touched.
        EXPECT_EQ(list.RouteMessage(parent.window, WM_MEASUREITEM, o.id,
                                    reinterpret_cast<LPARAM>(&foreign), &handled), 0);
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(foreign.itemHeight, 99u);
    }
}

TEST_F(XDropListTest, OnAWhiteWindowColourTheSelectedEntryIsLightBlueWithBlackText) {
    // The light blue scheme depends on a white window colour, and no substitute reader is set
    // here, so on any other desktop the checks below would not apply.
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), kWhite) << "the suite's Wine desktop has a white window colour";
    Fill(kModes);
    EXPECT_EQ(list.SelectionColour(), kLightBlue);
    EXPECT_EQ(list.TextColour(), kBlack);
    EXPECT_EQ(list.SelectedTextColour(), kBlack);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);

    ASSERT_EQ(Draw(1, ODS_SELECTED), 1);
    EXPECT_EQ(At(4, 10), kLightBlue);
    EXPECT_EQ(At(198, 10), kLightBlue);
    EXPECT_EQ(At(0, 10), kWhite);    // one pixel in from the edges
    EXPECT_EQ(At(199, 10), kWhite);
    EXPECT_EQ(At(1, 0), kWhite);     // the corners are rounded
    EXPECT_EQ(At(198, 19), kWhite);
    EXPECT_GT(Count(kBlack), 20);
    EXPECT_EQ(Count(0x00FF00), 0);  // nothing left undrawn

    ASSERT_EQ(Draw(1, 0), 1);
    EXPECT_EQ(Count(kLightBlue), 0);
    EXPECT_EQ(At(4, 10), kWhite);
    EXPECT_GT(Count(kBlack), 20);
    // The text starts at the entry height.
    EXPECT_EQ(Count(kBlack, 0, list.EntryHeight()), 0);
}

TEST_F(XDropListTest, OnAnotherWindowColourTheSystemColoursAreUsed) {
    // Colours read through a reader of our own: changing the real ones would change them for
    // every window of the shared Wine desktop while other tests run.
    list.SetSystemColourReader(&ReadGreyDesktop);
    Fill(kModes);
    EXPECT_EQ(list.SelectionColour(), greyDesktop.highlight);
    EXPECT_EQ(list.TextColour(), greyDesktop.windowText);
    EXPECT_EQ(list.SelectedTextColour(), greyDesktop.highlightText);
    ASSERT_EQ(Draw(0, ODS_SELECTED), 1);
    EXPECT_EQ(At(4, 10), greyDesktop.highlight);
    EXPECT_EQ(At(0, 10), greyDesktop.window);
    EXPECT_GT(Count(greyDesktop.highlightText), 20);
    ASSERT_EQ(Draw(0, 0), 1);
    EXPECT_EQ(At(4, 10), greyDesktop.window);
    // White can only be text here, since the window colour is 0xE8E0D8.
    EXPECT_EQ(Count(greyDesktop.highlightText), 0);
    EXPECT_GT(Count(greyDesktop.windowText), 20);

    // A background of the caller's own makes even a white system colour use the system's
    // highlight.
    RecordingDropList white;
    white.SetBackgroundColour(0xF0F0F0);
    white.Setup(nullptr, 20);
    white.AddEntry(u"x");
    EXPECT_EQ(white.SelectionColour(), GetSysColor(COLOR_HIGHLIGHT));
}

TEST_F(XDropListTest, StateBitsFollowTheItemState) {
    using namespace drop_list_state;
    Fill(kModes);
    // One marker per state bit, in its own column of the entry.
    const uint32_t bits[] = {Selected, NotSelected, Focused, NotFocused, InList};
    for (int i = 0; i < 5; ++i) {
        const int32_t left = 100 + 10 * i;
        list.NormalList(0).AddFill({{left, 0, left + 8, 4}, 0x0000FF, bits[i]});
    }
    // Selected and focused each have an opposite bit, so one of each pair is always expected.
    // InList has none: it is simply absent for the closed field.
    struct Case {
        UINT itemState;
        uint32_t expected;
    } const cases[] = {
        {0, NotSelected | NotFocused | InList},
        {ODS_SELECTED, Selected | NotFocused | InList},
        {ODS_SELECTED | ODS_FOCUS, Selected | Focused | InList},
        {ODS_FOCUS, NotSelected | Focused | InList},
        {ODS_COMBOBOXEDIT, NotSelected | NotFocused},  // the closed field: no 0x100
        {ODS_COMBOBOXEDIT | ODS_SELECTED | ODS_FOCUS, Selected | Focused},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Draw(0, c.itemState), 1);
        for (int i = 0; i < 5; ++i) {
            const bool shown = At(104 + 10 * i, 1) == 0x0000FF;
            EXPECT_EQ(shown, (c.expected & bits[i]) != 0) << std::hex << c.itemState << " bit " << bits[i];
        }
    }
}

TEST_F(XDropListTest, DisabledEntriesAreSilverAndTheHighlightStillFollowsSelection) {
    Fill(kModes);
    EnableWindow(combo, FALSE);
    // The item state carries no ODS_DISABLED, so the silver text shows that the list goes by the
    // window's enabled state.
    ASSERT_EQ(Draw(0, ODS_SELECTED), 1);
    EXPECT_EQ(At(4, 10), kLightBlue);
    EXPECT_GT(Count(kSilver), 20);
    EXPECT_EQ(Count(kBlack), 0);
    ASSERT_EQ(Draw(0, 0), 1);
    EXPECT_EQ(At(4, 10), kWhite);
    EXPECT_GT(Count(kSilver), 20);
    EXPECT_EQ(Count(kBlack), 0);

    // The entry's own colours come back when it is enabled again.
    EnableWindow(combo, TRUE);
    ASSERT_EQ(Draw(0, 0), 1);
    EXPECT_EQ(Count(kSilver), 0);
    EXPECT_GT(Count(kBlack), 20);

    // A disabled list with a text of its own is painted instead, as it is.
    TextSpec own;
    own.x = 2;
    own.text = u"off";
    own.colour = 0x0000FF;
    // The far anchors stretch the fill to the entry's right and bottom edges, so the last pixel,
    // (199, 19), is grey as well.
    list.DisabledList(1).AddFill({{0, 0, position_word::AnchorFar, position_word::AnchorFar}, 0x808080});
    list.DisabledList(1).AddText(own);
    EnableWindow(combo, FALSE);
    ASSERT_EQ(Draw(1, ODS_SELECTED), 1);
    EXPECT_EQ(At(199, 19), 0x808080u);
    EXPECT_EQ(Count(kLightBlue), 0);
    EXPECT_GT(Count(0x0000FF), 3);
}

TEST_F(XDropListTest, NoEntryDrawsTheBackground) {
    list.SetSystemColourReader(&ReadGreyDesktop);
    list.Setup(combo, 20);
    // An empty combo box: its field has index -1.
    ASSERT_EQ(Draw(-1, ODS_COMBOBOXEDIT), 1);
    EXPECT_EQ(Count(greyDesktop.window), 200 * 20);
    list.AddEntry(u"only");
    // With one entry, index 1 is the first one out of range. Even ODS_SELECTED must not bring out
    // a highlight: all 4000 pixels are background.
    ASSERT_EQ(Draw(1, ODS_SELECTED), 1);  // beyond the entries
    EXPECT_EQ(Count(greyDesktop.window), 200 * 20);
}

TEST_F(XDropListTest, TheBackBufferGrowsAndTheEntryLandsInItsRectangle) {
    Fill(kModes);
    ASSERT_EQ(Draw(0, ODS_SELECTED, 60, 12, 0), 1);
    EXPECT_EQ(At(8, 6), kLightBlue);
    EXPECT_EQ(At(60, 6), 0x00FF00u);
    // The rectangle covers columns 20 to 269 and rows 0 to 29, so columns 19 and 270 and row 32
    // keep the green of the canvas.
    ASSERT_EQ(Draw(0, ODS_SELECTED, 250, 30, 20), 1);
    EXPECT_EQ(At(19, 15), 0x00FF00u);
    EXPECT_EQ(At(22, 15), kLightBlue);
    EXPECT_EQ(At(267, 15), kLightBlue);
    EXPECT_EQ(At(270, 15), 0x00FF00u);
    EXPECT_EQ(At(100, 32), 0x00FF00u);
    ASSERT_EQ(Draw(0, 0, 40, 10, 0), 1);  // smaller again: the buffer stays, the entry is small
    EXPECT_EQ(At(10, 5), kWhite);
    EXPECT_EQ(At(40, 5), 0x00FF00u);
}

TEST_F(XDropListTest, ChoosingAnEntryCallsOnSelectionEventThenOnChange) {
    Fill(kModes);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);  // sends no notification
    EXPECT_TRUE(list.events.empty());
    // Focus makes the combo box send CBN_SETFOCUS, and the exact comparison below allows no event
    // for it. The key then moves the selection from entry 0 to entry 1.
    SetFocus(combo);
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    message_pump::Drain();
    EXPECT_EQ(list.events, (std::vector<std::u16string>{u"selection", u"change Constant Bit Rate (CBR)"}));

    list.events.clear();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    message_pump::Drain();
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    message_pump::Drain();
    EXPECT_EQ(list.events, (std::vector<std::u16string>{u"drop down", u"close up"}));

    // The form sees its command too: nothing is claimed.
    int32_t handled = 0;
    EXPECT_EQ(list.RouteMessage(parent.window, WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(combo), &handled), 0);
    EXPECT_EQ(handled, 0);
    // Another window's command is not this list's.
    list.events.clear();
    HWND other = AddCombo();
    list.RouteMessage(parent.window, WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(other), &handled);
    EXPECT_TRUE(list.events.empty());
    DestroyWindow(other);
}

TEST_F(XDropListTest, TheRealComboBoxDrawsItsFieldThroughTheRoute) {
    Fill(kModes);
    SendMessageW(combo, CB_SETCURSEL, 2, 0);
    // Forgets drawings made so far, so that only those caused by the forced repaint are searched.
    parent.drawn.clear();
    RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    message_pump::Drain();
    bool field = false;
    for (const DRAWITEMSTRUCT& item : parent.drawn) {
        if (item.hwndItem == combo && (item.itemState & ODS_COMBOBOXEDIT) && item.itemID == 2) field = true;
    }
    EXPECT_TRUE(field) << parent.drawn.size() << " WM_DRAWITEM messages";
}

TEST_F(XDropListTest, NestedRoutesAreHeldBackExceptDrawing) {
    Fill(kModes);
    LRESULT nestedMeasure = -1, nestedDraw = -1;
    MEASUREITEMSTRUCT measure{};
    // Runs while the list is still routing the CBN_SELCHANGE of the first key press. A nested
    // measure must leave the 99 alone, a nested draw must still paint, and the nested key press
    // moves the selection from 1 to 2 without events. Were that notification let through, OnChange
    // would call this function again from within itself.
    list.duringChange = [&] {
        measure.CtlType = ODT_COMBOBOX;
        measure.CtlID = kComboId;
        measure.itemHeight = 99;
        nestedMeasure = SendMessageW(parent.window, WM_MEASUREITEM, kComboId,
                                     reinterpret_cast<LPARAM>(&measure));
        nestedDraw = Draw(0, ODS_SELECTED);
        // The handler changes the selection, as a form may: that notification is held back.
        SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    };
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    message_pump::Drain();
    EXPECT_EQ(measure.itemHeight, 99u);
    EXPECT_EQ(nestedDraw, 1);
    EXPECT_EQ(At(4, 10), kLightBlue);
    EXPECT_EQ(list.events, (std::vector<std::u16string>{u"selection", u"change Constant Bit Rate (CBR)"}));
    (void)nestedMeasure;

    // The function refers to locals of this test, while the list outlives the test body, so it
    // must not stay set.
    list.duringChange = nullptr;  // and afterwards routing works again
    SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
    message_pump::Drain();
    // VK_UP goes from entry 2 back to 1 and adds a selection and a change to the two events
    // already there.
    EXPECT_EQ(list.events.size(), 4u);
}

TEST_F(XDropListTest, AnEntryMayCarryAnIcon) {
    list.Setup(combo, 24);
    IconHolder icon(LoadIconScaled(nullptr, kFixtureIcon, 16, 16));
    list.AddEntry(u"with icon", icon.Get());
    icon.Release();
    ASSERT_EQ(Draw(0, 0, 200, 24), 1);
    // In 24 rows a 16 pixel icon leaves (24 - 16) / 2 = 4 above it. The white pixels at column 3
    // and row 3 show that it starts no earlier.
    EXPECT_EQ(At(4, 4), 0x00FF00u);  // the green icon at x 4, centred: rows 4 to 19
    EXPECT_EQ(At(19, 19), 0x00FF00u);
    EXPECT_EQ(At(3, 12), kWhite);
    EXPECT_EQ(At(10, 3), kWhite);
}

TEST_F(XDropListTest, CyclesGiveBackEveryObject) {
    IconHolder icon(LoadIconScaled(nullptr, kFixtureIcon, 16, 16));
    auto cycle = [&] {
        list.Setup(combo, 20);
        list.AddEntry(u"one", icon.Get());
        list.AddEntry(u"two");
        Draw(0, ODS_SELECTED);
        Draw(1, ODS_COMBOBOXEDIT, 260, 30);
        // Empties the control itself, so its entries start again from index 0 in the next cycle.
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        list.Release();
    };
    // One cycle runs before counting, so that objects created once and then kept are not taken for
    // a leak. One object lost per cycle would afterwards show as 30.
    cycle();
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 30; ++i) cycle();
    EXPECT_EQ(CountGuiResources(), before);
}

TEST(XDropList, WithoutAComboBoxNothingHappens) {
    XDropList list;
    list.Setup(nullptr, 20);
    list.AddEntry(u"alone");
    int32_t handled = 0;
    // The zeroed structure has a null hwndItem, the same as the list's missing combo box. That
    // match must not count as a message for this list.
    DRAWITEMSTRUCT item{};
    EXPECT_EQ(list.RouteMessage(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item), &handled), 0);
    EXPECT_EQ(list.RouteMessage(nullptr, WM_DRAWITEM, 0, 0, &handled), 0);
    EXPECT_EQ(list.RouteMessage(nullptr, WM_COMMAND, 0, 0, nullptr), 0);
    EXPECT_EQ(handled, 0);
    list.Release();
    list.Release();
}
