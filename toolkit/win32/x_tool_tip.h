#pragma once
// The toolkit's tooltip: a small top-most pop-up, shown when the mouse has rested on its target
// for a delay, faded out at the end of its display time, taken down when the mouse leaves.
//
// Tooltips are not driven by their targets' messages. One process-wide manager thread, running
// while any tooltip is attached, polls the mouse every 50 ms and creates, fades and destroys the
// tooltip windows, which live on that thread. Attach and Detach run on the owner's thread (or,
// for Detach, from a clickable item's callback on the manager thread). All tooltip state is
// guarded by the process-wide tooltip list lock, taken before the window registry's.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/tool_tip_schedule.h"
#include "toolkit/win32/draw_list.h"
#include "toolkit/win32/x_window.h"

// Something in the tooltip that the user can click: an underlined text or an icon button.
struct ToolTipClickable {
    enum class Kind { Text, IconButton };
    Kind kind = Kind::Text;
    int32_t x = 0;  // client coordinates of the tooltip window
    int32_t y = 0;
    // Text: 0 gives 14; 0xFFFFFFFF gives blue (0xFF0000, colours being 0x00BBGGRR).
    std::u16string text;
    std::u16string faceName;
    int32_t size = 0;
    uint32_t colour = 0xFFFFFFFF;
    bool bold = false;
    // Icon button: borrowed, kept alive by the owner while attached.
    HICON normal = nullptr;
    HICON hot = nullptr;
    HICON pressed = nullptr;
    // Called on the manager thread; without a callback a click takes the tooltip down.
    void (*callback)(uint64_t userValue) = nullptr;
    uint64_t userValue = 0;
};

struct ToolTipSpec {
    uint32_t style = 0;       // 1: framed, with wider margins
    HWND target = nullptr;    // shown while the mouse is over this window (one with a parent)
    RECT hot{};               // else over this rectangle: the owner's client area, or the screen
    HWND owner = nullptr;
    POINT forced{};           // non-zero: shown at once at this screen point, without a hot area
    uint32_t delay = 0;       // ms; 0: 1000
    uint32_t displayTime = 0; // ms; 0: 10000; ToolTipSchedule::kUnlimited: until the mouse leaves
    bool noFade = false;      // also leaves the window unlayered
    const DrawList* body = nullptr;  // copied; none gives an empty body
    std::vector<ToolTipClickable> clickables;
};

struct SimpleToolTipSpec {
    HWND target = nullptr;
    RECT hot{};
    HWND owner = nullptr;
    POINT forced{};
    std::u16string text;
    uint32_t delay = 0;
    uint32_t displayTime = 0;
    HICON icon = nullptr;  // copied into the body
    bool noFade = false;
};

class XToolTip : public XWindow {
  public:
    XToolTip() = default;
    ~XToolTip() override;

    void Attach(const ToolTipSpec& spec);
    // A text (and icon) on the standard light gradient with a grey frame.
    void AttachSimple(const SimpleToolTipSpec& spec);
    // Takes the window down, leaves the list and forgets what it was attached with; the last one
    // out stops the manager thread.
    void Detach();

    // The tooltip's window while it is shown, null otherwise; readable from any thread.
    HWND ShownWindow() const { return shownWindow_.load(); }
    // The ticks of the poll that last showed and last took the window down, stamped where it
    // happened rather than where someone noticed.
    uint32_t ShownAt() const { return shownAt_.load(); }
    uint32_t TakenDownAt() const { return takenDownAt_.load(); }
    // Set once shown, until the manager has seen the mouse out of the hot area.
    bool ShownFlag() const;
    // Whether the manager thread is running (or has not yet seen that it is to stop).
    static bool ManagerRunning();

    // One poll of the manager thread, with the list lock held.
    void Tick(POINT mouse);

    void OnMouseDown(int32_t x, int32_t y, UINT message, WPARAM keys) override;
    void OnMouseUp(int32_t x, int32_t y, UINT message, WPARAM keys) override;
    void OnMouseMove(int32_t x, int32_t y, WPARAM keys) override;
    void OnPaint() override;

  private:
    enum class ButtonState { Normal, Hot, Pressed };
    struct Clickable {
        ToolTipClickable spec;
        RECT bounds{};
        ButtonState state = ButtonState::Normal;
        bool pressMark = false;
    };

    bool InHotArea(POINT mouse) const;
    void Show(POINT mouse);
    RECT WindowRectangle(POINT mouse);
    void MeasureClickables(HDC context, int32_t& width, int32_t& height);
    void TakeDown();
    void TrackButtons(int32_t x, int32_t y);
    void PaintClickables(HDC context) const;
    bool TryLockOrRepost(UINT message, WPARAM keys, int32_t x, int32_t y);
    uint64_t LeaveList();
    void Forget();

    uint32_t style_ = 0;
    DrawList body_;
    std::vector<Clickable> clickables_;
    HWND target_ = nullptr;
    HWND targetParent_ = nullptr;
    RECT hot_{};
    HWND owner_ = nullptr;
    POINT forced_{};
    bool noFade_ = false;
    std::atomic<bool> hideRequest_{false};
    std::atomic<bool> repaintRequest_{false};
    ToolTipSchedule schedule_;
    std::atomic<HWND> shownWindow_{nullptr};
    std::atomic<uint32_t> shownAt_{0};
    std::atomic<uint32_t> takenDownAt_{0};
};
