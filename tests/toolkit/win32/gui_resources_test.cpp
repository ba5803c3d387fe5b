// The object counter that the leak checks rely on must see a leak of each kind they guard
// against, on Windows and under Wine alike.
#include "support/gui_resources.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Leak {
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> release;
    bool gdi;  // else a user object
};

HICON MakeIcon() {
    BYTE bits[32 * 4] = {};
    return CreateIcon(nullptr, 32, 32, 1, 1, bits, bits);
}

TEST(GuiResources, EachKindOfObjectCountsWhileItLivesAndNotAfter) {
    const Leak leaks[] = {
        {"brush", [] { return static_cast<void*>(CreateSolidBrush(0x123456)); },
         [](void* h) { DeleteObject(static_cast<HGDIOBJ>(h)); }, true},
        {"bitmap", [] { return static_cast<void*>(CreateBitmap(4, 4, 1, 32, nullptr)); },
         [](void* h) { DeleteObject(static_cast<HGDIOBJ>(h)); }, true},
        {"memory DC", [] { return static_cast<void*>(CreateCompatibleDC(nullptr)); },
         [](void* h) { DeleteDC(static_cast<HDC>(h)); }, true},
        {"window",
         [] {
             return static_cast<void*>(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10,
                                                       nullptr, nullptr, nullptr, nullptr));
         },
         [](void* h) { DestroyWindow(static_cast<HWND>(h)); }, false},
        {"menu", [] { return static_cast<void*>(CreatePopupMenu()); },
         [](void* h) { DestroyMenu(static_cast<HMENU>(h)); }, false},
        {"icon", [] { return static_cast<void*>(MakeIcon()); },
         [](void* h) { DestroyIcon(static_cast<HICON>(h)); }, false},
    };
    for (const Leak& leak : leaks) {
        SCOPED_TRACE(leak.name);
        leak.release(leak.make());  // what the first of a kind loads for good
        const GuiResources before = CountGuiResources();
        void* handle = leak.make();
        ASSERT_NE(handle, nullptr);
        const GuiResources during = CountGuiResources();
        // More than one for a window under Wine, which gives it the thread's input-method window.
        EXPECT_GT(leak.gdi ? during.gdi : during.user, leak.gdi ? before.gdi : before.user);
        leak.release(handle);
        EXPECT_EQ(CountGuiResources(), before);
    }
}

}  // namespace
