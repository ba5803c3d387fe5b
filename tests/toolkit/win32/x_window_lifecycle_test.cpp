// Create, Destroy and MoveTo on real windows: class names, their clashes, what is left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gui_resources.h"
#include "toolkit/win32/x_window_probe.h"

namespace {

// Visible windows of this test stay in a corner that the tests of the shared desktop leave free.
constexpr RECT kCorner = {0, 860, 200, 1000};

struct ClassName {
    int counter = -1;
    unsigned long tick = 0;
    size_t retries = 0;
};

// "XWnd<counter>-<tick>" followed by its "x" retries.
ClassName ParseClassName(const std::wstring& name) {
    ClassName parsed;
    if (name.rfind(L"XWnd", 0) != 0) return parsed;
    size_t dash = name.find(L'-');
    parsed.counter = std::stoi(name.substr(4, dash - 4));
    size_t end = name.find_first_not_of(L"0123456789", dash + 1);
    parsed.tick = std::stoul(name.substr(dash + 1, end - dash - 1));
    parsed.retries = end == std::wstring::npos ? 0 : name.size() - end;
    return parsed;
}

bool ClassExists(const std::wstring& name) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &info) != 0;
}

// Foreign classes holding the names the next Create will try, for every tick of the next while.
class ForeignClasses {
  public:
    // The names are taken for ticks that begin after their own registration is expected to be
    // done, and WaitForTheirTicks sleeps until then: however long registering takes on a busy
    // machine, the Create that follows lands inside them.
    ForeignClasses(int counter, size_t retriesTaken) {
        windowClass_.cbSize = sizeof(windowClass_);
        windowClass_.lpfnWndProc = DefWindowProcW;
        windowClass_.hInstance = GetModuleHandleW(nullptr);
        const DWORD started = GetTickCount();
        const DWORD cost = RegistrationsCost(retriesTaken * kTicks);
        from_ = started + 2 * cost + 50;
        for (DWORD tick = from_; tick < from_ + kTicks; ++tick) {
            std::wstring name = L"XWnd" + std::to_wstring(counter) + L"-" + std::to_wstring(tick);
            for (size_t retry = 0; retry < retriesTaken; ++retry, name += L'x') Take(name);
        }
    }
    ~ForeignClasses() {
        for (const std::wstring& name : names_) UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    }
    void WaitForTheirTicks() const {
        while (static_cast<int32_t>(GetTickCount() - from_) < 0) Sleep(1);
    }
    // Whether a Create at tick ran inside the names taken; a slow machine may leave them behind.
    bool Covers(unsigned long tick) const { return tick - from_ < kTicks; }

  private:
    // The class atoms of a process are limited (16384 on Windows and in Wine).
    static constexpr DWORD kTicks = 400;

    void Take(const std::wstring& name) {
        windowClass_.lpszClassName = name.c_str();
        if (RegisterClassExW(&windowClass_) != 0) names_.push_back(name);
    }

    // Milliseconds that this many registrations take here, from a sample of them.
    DWORD RegistrationsCost(size_t count) {
        constexpr int kSample = 200;
        const DWORD started = GetTickCount();
        for (int i = 0; i < kSample; ++i) {
            const std::wstring name = L"XWndSample-" + std::to_wstring(i);
            windowClass_.lpszClassName = name.c_str();
            if (RegisterClassExW(&windowClass_) != 0) UnregisterClassW(name.c_str(), windowClass_.hInstance);
        }
        return static_cast<DWORD>((GetTickCount() - started + 1) * count / kSample);
    }

    WNDCLASSEXW windowClass_{};
    DWORD from_ = 0;
    std::vector<std::wstring> names_;
};

int NextCounter() {
    ProbeWindow probe;
    CreateProbe(probe);
    return ParseClassName(probe.ClassName()).counter + 1;
}

TEST(XWindowCreate, ClassNamesCarryACounterSoThatQuickCreatesDiffer) {
    ProbeWindow first, second;
    CreateProbe(first);
    CreateProbe(second);
    ASSERT_NE(first.Window(), nullptr);
    ASSERT_NE(second.Window(), nullptr);
    const ClassName a = ParseClassName(first.ClassName()), b = ParseClassName(second.ClassName());
    ASSERT_GE(a.counter, 0) << std::string(first.ClassName().begin(), first.ClassName().end());
    EXPECT_EQ(b.counter, a.counter + 1);
    EXPECT_LE(b.tick - a.tick, 10000u);
    EXPECT_EQ(a.retries + b.retries, 0u);
    wchar_t registered[64] = {};
    GetClassNameW(first.Window(), registered, 64);
    EXPECT_EQ(first.ClassName(), registered);
}

TEST(XWindowCreate, NamesTakenByForeignClassesAreRetriedWithAnX) {
    struct Case {
        size_t taken;
        bool created;
    } cases[] = {{1, true}, {2, true}, {9, true}, {10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.taken) + " names taken");
        for (int attempt = 0;; ++attempt) {
            const int counter = NextCounter();
            ForeignClasses foreign(counter, c.taken);
            foreign.WaitForTheirTicks();
            const DWORD before = GetTickCount();
            ProbeWindow probe;
            CreateProbe(probe);
            if (!foreign.Covers(GetTickCount()) || !foreign.Covers(before)) {
                ASSERT_LT(attempt, 5) << "the foreign names never covered the Create";
                continue;
            }
            if (!c.created) {
                EXPECT_EQ(probe.Window(), nullptr);
                EXPECT_TRUE(probe.ClassName().empty());
                break;
            }
            ASSERT_NE(probe.Window(), nullptr);
            const ClassName name = ParseClassName(probe.ClassName());
            EXPECT_EQ(name.counter, counter);
            EXPECT_EQ(name.retries, c.taken);
            break;
        }
    }
}

TEST(XWindowCreate, DestroyTakesTheWindowAndItsClassAndUnbinds) {
    ProbeWindow probe;
    CreateProbe(probe, WS_POPUP | WS_VISIBLE, nullptr, kCorner);
    const HWND window = probe.Window();
    const std::wstring name = probe.ClassName();
    ASSERT_TRUE(ClassExists(name));
    probe.Destroy();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(ClassExists(name));
    EXPECT_EQ(XWindow::Lookup(window), nullptr);
    EXPECT_EQ(probe.Window(), nullptr);
    EXPECT_TRUE(probe.ClassName().empty());
    probe.Destroy();  // twice, and on an object that never had a window
    ProbeWindow never;
    never.Destroy();
    never.MoveTo(1, 2);
    EXPECT_EQ(never.Window(), nullptr);
}

TEST(XWindowCreate, DestroyWithoutAWindowUnregistersTheClass) {
    // A parent that is gone makes the window fail after its class was registered.
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      nullptr, nullptr);
    DestroyWindow(gone);
    ProbeWindow probe;
    CreateProbe(probe, WS_CHILD, gone);
    EXPECT_EQ(probe.Window(), nullptr);
    const std::wstring name = probe.ClassName();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(ClassExists(name));
    probe.Destroy();
    EXPECT_FALSE(ClassExists(name));
    EXPECT_TRUE(probe.ClassName().empty());
}

TEST(XWindowCreate, AWindowTakenDownByItsOwnerIsForgotten) {
    // The handle of a window destroyed by the platform may come back for another window.
    ProbeWindow owner, owned;
    CreateProbe(owner);
    CreateProbe(owned, WS_POPUP, owner.Window());
    const HWND window = owned.Window();
    ASSERT_NE(window, nullptr);
    DestroyWindow(owner.Window());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(owned.Window(), nullptr);
    EXPECT_EQ(XWindow::Lookup(window), nullptr);
    const std::wstring name = owned.ClassName();
    owned.Destroy();
    EXPECT_FALSE(ClassExists(name));
}

TEST(XWindowCreate, RepeatedCreateAndDestroyLeaveNothingBehind) {
    std::vector<std::wstring> names;
    const auto cycle = [&] {
        ProbeWindow probe;
        CreateProbe(probe, WS_POPUP | WS_VISIBLE, nullptr, kCorner);
        ASSERT_TRUE(probe.AddTimer(5, 0, 100000));
        names.push_back(probe.ClassName());
    };
    // The first shown window of a thread loads what stays for it (under Wine a surface and the
    // thread's input-method window among them).
    cycle();
    const GuiResources before = CountGuiResources();
    for (int i = 0; i < 100; ++i) cycle();
    for (const std::wstring& name : names) EXPECT_FALSE(ClassExists(name));
    EXPECT_EQ(CountGuiResources(), before);
}

RECT PlaceOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, GetAncestor(window, GA_PARENT), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(XWindowMoveTo, KeepsTheCoordinateGivenAsKeepAndTheSize) {
    ProbeWindow parent;
    CreateProbe(parent, WS_POPUP, nullptr, {200, 150, 600, 450});
    struct Case {
        const char* name;
        bool child;
        int32_t x, y;
        LONG expectedLeft, expectedTop;
    } cases[] = {
        {"top-level, only y", false, XWindow::kKeep, 40, 100, 40},
        {"top-level, only x", false, 30, XWindow::kKeep, 30, 120},
        {"top-level, both", false, 7, 9, 7, 9},
        // A child's place is in its parent's client coordinates.
        {"child, only y", true, XWindow::kKeep, 40, 100, 40},
        {"child, only x", true, 30, XWindow::kKeep, 30, 120},
        {"child, neither", true, XWindow::kKeep, XWindow::kKeep, 100, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeWindow probe;
        CreateProbe(probe, c.child ? WS_CHILD | WS_VISIBLE : WS_POPUP,
                    c.child ? parent.Window() : nullptr);
        ASSERT_NE(probe.Window(), nullptr);
        probe.MoveTo(c.x, c.y);
        const RECT place = PlaceOf(probe.Window());
        EXPECT_EQ(place.left, c.expectedLeft);
        EXPECT_EQ(place.top, c.expectedTop);
        EXPECT_EQ(place.right - place.left, 200);
        EXPECT_EQ(place.bottom - place.top, 140);
    }
}

}  // namespace
