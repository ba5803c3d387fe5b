/*
 * Shows a hint window beside a target window, a rectangle or a fixed screen point, and turns
 * clicks on its items into callbacks. Attach stores the settings and enters the tooltip in the
 * manager's list; from then on Tick asks the schedule for a step and creates, fades or destroys
 * the window to match. Measuring for Show also fixes the item rectangles that the mouse handlers
 * test later. The owner's and the manager's thread share the members under the list lock, while
 * atomics carry the hide and repaint requests and the shown window across.
 */
#include "toolkit/win32/x_tool_tip.h"

#include <algorithm>

#include "toolkit/position_word.h"
#include "toolkit/text_lines.h"
#include "toolkit/tool_tip_placement.h"
#include "toolkit/win32/font_holder.h"
#include "toolkit/win32/icons.h"
#include "toolkit/win32/screen_dpi.h"
#include "toolkit/win32/tool_tip_manager.h"

namespace {

constexpr DWORD kPollMilliseconds = 50;
constexpr DWORD kHideWaitMilliseconds = 5000;
constexpr DWORD kForcedShowWaitMilliseconds = 10000;
constexpr uint32_t kPopupStyle = WS_POPUP | WS_DISABLED;   // 0x88000000
constexpr uint32_t kFramedStyle = kPopupStyle | WS_DLGFRAME;  // 0x88400000
constexpr uint32_t kPopupExtendedStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;  // 0x88
constexpr int32_t kDefaultTextSize = 14;
constexpr uint32_t kDefaultTextColour = 0xFF0000;  // blue, as links look
constexpr uint32_t kGradientTop = 0xFFFEFE;
constexpr uint32_t kGradientBottom = 0xF0E5E4;
constexpr uint32_t kFrameColour = 0x767676;

using Hold = std::lock_guard<std::recursive_mutex>;

// Waits in poll steps for done, dispatching this thread's messages, at most limit ms.
template <class Done>
void PollUntil(Done done, DWORD limit) {
    tool_tip_manager::OwnerPump pump;
    // The unsigned difference survives the wrap of GetTickCount: started at 0xFFFFFFF0, a reading
    // of 0x10 gives 32 ms.
    const DWORD started = GetTickCount();
    while (!done() && GetTickCount() - started < limit) pump.Step(kPollMilliseconds);
}

bool Inside(const RECT& rect, POINT point) {
    // Right and bottom edges count as inside, unlike PtInRect: a rectangle from 0 to 10 accepts x
    // = 10.
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

void CreateClickableFont(FontHolder& font, HDC context, const ToolTipClickable& item) {
    font.Create(context, item.faceName, item.size, item.colour, item.bold, false, true);
}

HICON IconOf(const ToolTipClickable& item, int state) {
    // The numbers are those of ButtonState: 0 Normal, 1 Hot, 2 Pressed. A missing hot or pressed
    // icon falls back to the normal one.
    HICON icon = state == 2 ? item.pressed : state == 1 ? item.hot : item.normal;
    return icon != nullptr ? icon : item.normal;
}

}  // namespace

// Detaching must happen here and not be left to the base destructor: the manager thread may call
// Tick until the tooltip has left the list, and by then these members would be gone.
XToolTip::~XToolTip() { Detach(); }

bool XToolTip::ShownFlag() const {
    Hold hold(tool_tip_manager::ListLock());
    return schedule_.ShownFlag();
}

bool XToolTip::ManagerRunning() { return tool_tip_manager::Running(); }

void XToolTip::Attach(const ToolTipSpec& spec) {
    Detach();
    {
        // One locked section fills the fields and lists the tooltip, so a tick, which runs under
        // the same lock, finds either the detached state or the complete new one.
        Hold hold(tool_tip_manager::ListLock());
        style_ = spec.style;
        target_ = spec.target;
        // InHotArea tests the target by window only if it had a parent at this moment; a top-level
        // target falls through to the forced point or the rectangle.
        targetParent_ = target_ != nullptr ? GetParent(target_) : nullptr;
        hot_ = spec.hot;
        owner_ = spec.owner;
        forced_ = spec.forced;
        const bool forced = forced_.x != 0 || forced_.y != 0;
        schedule_.Reset();
        // A forced tooltip gets 1 ms rather than 0, because a delay of 0 stands for the default of
        // 1000 ms.
        schedule_.Configure(forced ? 1 : spec.delay, spec.displayTime, !spec.noFade);
        noFade_ = spec.noFade;
        if (spec.body != nullptr) body_.CopyItems(*spec.body);
        else body_.Clear();
        clickables_.clear();
        for (const ToolTipClickable& item : spec.clickables) {
            // The defaults go into the tooltip's own copy, so measuring and painting see the same
            // size and colour and the caller's spec stays as it was.
            Clickable clickable{item};
            if (clickable.spec.size == 0) clickable.spec.size = kDefaultTextSize;
            if (clickable.spec.colour == 0xFFFFFFFF) clickable.spec.colour = kDefaultTextColour;
            clickables_.push_back(clickable);
        }
        tool_tip_manager::Add(this);
    }
    // The manager cannot show it while its own thread waits here.
    if (target_ == nullptr && (forced_.x != 0 || forced_.y != 0) &&
        !tool_tip_manager::OnManagerThread())
        PollUntil([this] { return ShownWindow() != nullptr; }, kForcedShowWaitMilliseconds);
}

void XToolTip::AttachSimple(const SimpleToolTipSpec& spec) {
    using namespace position_word;
    // A local list is enough, since Attach copies its items before returning.
    DrawList body;
    body.AddGradient({{0, 0, AnchorFar, AnchorFar}, kGradientTop, kGradientTop, kGradientBottom,
                      kGradientBottom});
    body.AddFrame({{0, 0, AnchorFar, AnchorFar}, kFrameColour});
    const bool multiLine = SplitLines(spec.text).size() > 1;
    int32_t textX = 5;
    if (spec.icon != nullptr) {
        body.AddIcon({spec.icon, 4, multiLine ? 1 : AnchorMiddle | AlignCentre});
        // The icon starts at 4, so a 16 pixel icon ends at 20 and the text begins at 24, leaving a
        // gap of 4.
        textX = IconWidth(spec.icon) + 8;
    }
    TextSpec text;
    text.x = textX;
    text.y = AnchorMiddle | AlignCentre;
    text.text = spec.text;
    text.faceName = u"Tahoma";
    text.height = ScaleForDpi(13);
    body.AddText(text);

    ToolTipSpec full;
    full.target = spec.target;
    full.hot = spec.hot;
    full.owner = spec.owner;
    full.forced = spec.forced;
    full.delay = spec.delay;
    full.displayTime = spec.displayTime;
    full.noFade = spec.noFade;
    full.body = &body;
    Attach(full);
}

void XToolTip::Detach() {
    // LeaveList runs first and gives up its hold on the list lock before StopThread is called with
    // the value that Remove returned.
    tool_tip_manager::StopThread(LeaveList());
}

// Decided under the lock, so that a window the manager is creating right now is seen: while one
// exists, only its own thread takes it down, asked by the hide request, and this one waits
// without the lock. The tooltip leaves the list in the same locked section that found no window.
uint64_t XToolTip::LeaveList() {
    std::recursive_mutex& lock = tool_tip_manager::ListLock();
    tool_tip_manager::OwnerPump pump;
    const DWORD started = GetTickCount();
    bool unanswered = false;
    for (;;) {
        // Each way out of the loop leaves with the lock held; just the waiting path gives it up,
        // so the manager can run the tick that answers.
        tool_tip_manager::LockByTrying(pump);
        if (Window() == nullptr) break;
        if (tool_tip_manager::OnManagerThread()) {
            // From the tooltip's own window procedure: this thread is the one that would take it
            // down, so it does so now instead of waiting for itself.
            TakeDown();
            break;
        }
        if (GetTickCount() - started >= kHideWaitMilliseconds) {
            unanswered = true;
            break;
        }
        // Set again in each round, because Tick clears the request when it reads it.
        hideRequest_ = true;
        lock.unlock();
        pump.Step(kPollMilliseconds);
    }
    const uint64_t stopping = tool_tip_manager::Remove(this);
    Forget();
    lock.unlock();
    // Only a manager that did not answer leaves a window; the last resort runs without the lock,
    // which that manager may yet want.
    if (unanswered) TakeDown();
    return stopping;
}

void XToolTip::Forget() {
    // LeaveList already holds this lock; it is recursive, so taking it again is harmless.
    Hold hold(tool_tip_manager::ListLock());
    body_.Clear();
    clickables_.clear();
    target_ = nullptr;
    targetParent_ = nullptr;
    hot_ = RECT{};
    owner_ = nullptr;
    forced_ = POINT{};
    schedule_.Reset();
    // A request left standing would cost the next attachment its first tick, which would return
    // before asking the schedule.
    hideRequest_ = false;
}

bool XToolTip::InHotArea(POINT mouse) const {
    // The mouse must be over the target itself: a window covering it, or a child window inside it,
    // makes WindowFromPoint answer with another handle.
    if (target_ != nullptr && targetParent_ != nullptr) return WindowFromPoint(mouse) == target_;
    if (forced_.x != 0 || forced_.y != 0) return true;
    RECT hot = hot_;
    // Two points are the rectangle's two corners, taken from the owner's client area to the
    // screen, where the mouse position is given. Without an owner the rectangle is in screen
    // coordinates already.
    if (owner_ != nullptr) MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&hot), 2);
    return Inside(hot, mouse);
}

void XToolTip::Tick(POINT mouse) {
    // A hide request ends the poll here, so the schedule cannot bring the window back in the same
    // tick. The exchange reads and clears the flag in one step, so a request made meanwhile is
    // kept for the next tick.
    if (hideRequest_.exchange(false)) {
        if (Window() != nullptr) TakeDown();
        return;
    }
    if (repaintRequest_.exchange(false) && Window() != nullptr)
        InvalidateRect(Window(), nullptr, FALSE);
    const bool visible = Window() != nullptr && IsWindowVisible(Window());
    const uint32_t now = GetTickCount();
    // The schedule only decides; the window is touched in the cases below. It hears whether the
    // window is really visible, not whether a Show was asked for.
    const ToolTipSchedule::Decision decision = schedule_.Tick(now, InHotArea(mouse), visible);
    switch (decision.step) {
    case ToolTipSchedule::Step::Show:
        Show(mouse);
        shownAt_ = now;
        break;
    case ToolTipSchedule::Step::Hide:
    case ToolTipSchedule::Step::Expire:
        TakeDown();
        takenDownAt_ = now;
        break;
    case ToolTipSchedule::Step::SetAlpha:
        SetLayeredWindowAttributes(Window(), 0, static_cast<BYTE>(decision.alpha), LWA_ALPHA);
        break;
    case ToolTipSchedule::Step::Nothing: break;
    }
}

void XToolTip::Show(POINT mouse) {
    const RECT rect = WindowRectangle(mouse);
    const uint32_t style = style_ == 1 ? kFramedStyle : kPopupStyle;
    const uint32_t extendedStyle = kPopupExtendedStyle | (noFade_ ? 0 : WS_EX_LAYERED);
    Create(L"", rect, style, extendedStyle, target_ != nullptr ? target_ : owner_);
    if (Window() == nullptr) return;
    // A layered window shows nothing until it has an alpha, and one that never fades would never
    // get one: it starts opaque.
    if (!noFade_) SetLayeredWindowAttributes(Window(), 0, 255, LWA_ALPHA);
    // Shown without being activated, so the keyboard focus stays where the user is working.
    ShowWindow(Window(), SW_SHOWNA);
    SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // IDC_ARROW
    // The style creates the window disabled; without this, mouse messages would not reach the
    // clickable items.
    EnableWindow(Window(), TRUE);
    // Published last: an Attach waiting on ShownWindow for a forced tooltip returns once the
    // window is up and enabled.
    shownWindow_ = Window();
}

void XToolTip::TakeDown() {
    if (Window() != nullptr) ShowWindow(Window(), SW_HIDE);
    Destroy();
    shownWindow_ = nullptr;
}

RECT XToolTip::WindowRectangle(POINT mouse) {
    HDC screen = GetDC(nullptr);
    HDC context = CreateCompatibleDC(screen);
    int32_t clickWidth = 0, clickHeight = 0;
    // Measured before the body, because the clickables' extent becomes the least size the body may
    // report. With an extent of 120 by 30, the minimum is 120 and 30 plus the style's extra
    // margins.
    MeasureClickables(context, clickWidth, clickHeight);
    const ToolTipMargins extra = ToolTipExtraSize(style_);
    body_.SetExtraSize(extra.width, extra.height);
    body_.SetMinimumSize(extra.width + clickWidth, extra.height + clickHeight);
    body_.MarkDirty();
    const ContentSize size = body_.Measure(context);
    DeleteDC(context);
    ReleaseDC(nullptr, screen);

    ToolTipPlacement placement;
    placement.width = size.width;
    placement.height = size.height;
    placement.mouseX = mouse.x;
    placement.mouseY = mouse.y;
    RECT anchor{};
    if (target_ != nullptr) {
        GetWindowRect(target_, &anchor);
    } else if (forced_.x == 0 && forced_.y == 0) {
        anchor = hot_;
        if (owner_ != nullptr) MapWindowPoints(owner_, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    } else {
        // A forced point acts as an anchor one pixel high: for (300, 200) the top is 200, the
        // bottom 201, and 300 replaces the mouse's x, so the real mouse position does not matter.
        anchor = {forced_.x, forced_.y, forced_.x, forced_.y + 1};
        placement.mouseConsulted = false;
        placement.mouseX = forced_.x;
    }
    placement.anchorTop = anchor.top;
    placement.anchorBottom = anchor.bottom;
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    placement.desktopRight = desktop.right;
    const ToolTipOrigin origin = PlaceToolTip(placement);
    return {origin.x, origin.y, origin.x + placement.width, origin.y + placement.height};
}

// Stores each item's rectangle in client coordinates for the hit tests and grows width and height
// to enclose them all. Both are raised from the values passed in, so the caller starts them at 0.
void XToolTip::MeasureClickables(HDC context, int32_t& width, int32_t& height) {
    for (Clickable& item : clickables_) {
        int32_t right = 0, bottom = 0;
        if (item.spec.kind == ToolTipClickable::Kind::Text) {
            FontHolder font;
            CreateClickableFont(font, context, item.spec);
            right = item.spec.x + font.TextWidth(context, item.spec.text, false) + 1;
            bottom = item.spec.y + font.TextHeight(context, item.spec.text, false);
        } else {
            // The normal icon alone sets the rectangle, so the clickable area does not change with
            // the button's state.
            right = item.spec.x + IconWidth(item.spec.normal);
            bottom = item.spec.y + IconHeight(item.spec.normal);
        }
        item.bounds = {item.spec.x, item.spec.y, right, bottom};
        width = std::max(width, right);
        height = std::max(height, bottom);
    }
}

void XToolTip::TrackButtons(int32_t x, int32_t y) {
    bool changed = false;
    for (Clickable& item : clickables_) {
        if (item.spec.kind != ToolTipClickable::Kind::IconButton) continue;
        // The press mark outlives leaving the button: dragged out it looks normal, dragged back in
        // it is pressed again, until the mouse button is released.
        const ButtonState state = !Inside(item.bounds, {x, y}) ? ButtonState::Normal
                                  : item.pressMark             ? ButtonState::Pressed
                                                               : ButtonState::Hot;
        changed |= state != item.state;
        item.state = state;
    }
    if (changed && Window() != nullptr) InvalidateRect(Window(), nullptr, FALSE);
}

// The manager thread never waits for the list lock: an owner holding it may be waiting for this
// thread. A mouse message that finds it taken comes back after the other messages.
bool XToolTip::TryLockOrRepost(UINT message, WPARAM keys, int32_t x, int32_t y) {
    if (tool_tip_manager::ListLock().try_lock()) return true;
    // Packing keeps 16 bits of each coordinate, and XWindow's signed unpacking restores them: -5
    // travels as 0xFFFB and comes back as -5.
    if (Window() != nullptr) PostMessageW(Window(), message, keys, MAKELPARAM(x, y));
    return false;
}

void XToolTip::OnMouseMove(int32_t x, int32_t y, WPARAM keys) {
    if (!TryLockOrRepost(WM_MOUSEMOVE, keys, x, y)) return;
    // The lock was taken by the call above; adopting it adds no second hold and makes sure it is
    // released.
    Hold hold(tool_tip_manager::ListLock(), std::adopt_lock);
    TrackButtons(x, y);
}

void XToolTip::OnMouseDown(int32_t x, int32_t y, UINT message, WPARAM keys) {
    if (!TryLockOrRepost(message, keys, x, y)) return;
    Hold hold(tool_tip_manager::ListLock(), std::adopt_lock);
    // Texts are marked too, but without effect: they are judged on release by position alone.
    for (Clickable& item : clickables_)
        if (Inside(item.bounds, {x, y})) item.pressMark = true;
    TrackButtons(x, y);
}

void XToolTip::OnMouseUp(int32_t x, int32_t y, UINT message, WPARAM keys) {
    struct Call {
        void (*callback)(uint64_t);
        uint64_t userValue;
    };
    std::vector<Call> calls;
    bool takeDown = false;
    {
        if (!TryLockOrRepost(message, keys, x, y)) return;
        Hold hold(tool_tip_manager::ListLock(), std::adopt_lock);
        for (const Clickable& item : clickables_) {
            // An icon button counts if it was last tracked as pressed, so this must run before the
            // marks are cleared below. A text counts if the release falls on it, wherever the
            // press began.
            const bool clicked = item.spec.kind == ToolTipClickable::Kind::Text
                                     ? Inside(item.bounds, {x, y})
                                     : item.state == ButtonState::Pressed;
            if (!clicked) continue;
            if (item.spec.callback != nullptr) calls.push_back({item.spec.callback, item.spec.userValue});
            else takeDown = true;
        }
        for (Clickable& item : clickables_) item.pressMark = false;
        TrackButtons(x, y);
        // Runs under the lock, since Tick on this thread and LeaveList on the owner's both decide
        // by whether a window exists.
        if (takeDown) TakeDown();
    }
    // Outside the lock and after the items are done with: a callback may detach the tooltip.
    for (const Call& call : calls) call.callback(call.userValue);
}

void XToolTip::OnPaint() {
    PAINTSTRUCT paint{};
    HDC context = BeginPaint(Window(), &paint);
    // Never waited for on this thread; the next tick asks for the paint again.
    if (context != nullptr && tool_tip_manager::ListLock().try_lock()) {
        Hold hold(tool_tip_manager::ListLock(), std::adopt_lock);
        body_.Paint(context, 0, 0);
        PaintClickables(context);
    } else if (context != nullptr) {
        // EndPaint marks the area as painted even though nothing was drawn, so no further WM_PAINT
        // would come by itself.
        repaintRequest_ = true;
    }
    EndPaint(Window(), &paint);
}

void XToolTip::PaintClickables(HDC context) const {
    for (const Clickable& item : clickables_) {
        if (item.spec.kind == ToolTipClickable::Kind::Text) {
            FontHolder font;
            CreateClickableFont(font, context, item.spec);
            font.DrawLines(item.spec.x, item.spec.y, item.spec.text);
        } else {
            // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
            DrawIconEx(context, item.spec.x, item.spec.y, IconOf(item.spec, static_cast<int>(item.state)),
                       0, 0, 0, nullptr, DI_NORMAL);
        }
    }
}
