#pragma once
// The settings panel as a host drives it: the DLL loaded by name, an encoder, a top-level window
// of the test's own as the panel's parent, and readers of the real controls. The advanced dialog
// runs modally inside the panel's message handling, so a test drives it from a timer that fires
// inside the dialog's own message loop.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "resources/resource_ids.h"
#include "support/gui_resources.h"
#include "support/message_pump.h"
#include "support/plugin_library.h"

namespace panel_fixture {

inline std::u16string WindowText(HWND window) {
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<size_t>(
        GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
    return text;
}

inline std::u16string ListText(HWND comboBox, int index) {
    const LRESULT length = SendMessageW(comboBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessageW(comboBox, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

inline int Selection(HWND dialog, int controlId) {
    return static_cast<int>(SendDlgItemMessageW(dialog, controlId, CB_GETCURSEL, 0, 0));
}

// What the panel's mode controls show.
struct ModeControls {
    int selection = -1;
    int entries = 0;
    int position = 0;
    int minimum = 0;
    int maximum = 0;
    std::u16string label;
};

inline ModeControls ReadModeControls(HWND panel) {
    const HWND slider = GetDlgItem(panel, IDC_MODE_SLIDER);
    return {Selection(panel, IDC_ENCODING_MODE),
            static_cast<int>(SendDlgItemMessageW(panel, IDC_ENCODING_MODE, CB_GETCOUNT, 0, 0)),
            static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0)),
            static_cast<int>(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int>(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0)),
            WindowText(GetDlgItem(panel, IDC_MODE_LABEL))};
}

// A message from a control as the control itself sends it to its dialog.
inline void Notify(HWND dialog, int controlId, WORD notification) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(controlId, notification),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, controlId)));
}

// The advanced dialog of this thread, once it is shown.
inline HWND FindAdvancedDialog() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t kind[16] = {};
            GetClassNameW(window, kind, 16);
            if (std::wstring(kind) != L"#32770" || !IsWindowVisible(window)) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Presses "Advanced" on the panel and, once the dialog shows, runs drive on it from inside its
// modal loop; drive ends the dialog (OK, Cancel or close). A dialog still open after the bound
// is cancelled, so a failing test never hangs. False when no dialog appeared.
inline bool RunAdvanced(HWND panel, const std::function<void(HWND dialog)>& drive) {
    struct Run {
        const std::function<void(HWND)>* drive;
        DWORD started;
        bool seen;
    };
    static Run* current = nullptr;
    Run run{&drive, GetTickCount(), false};
    current = &run;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        Run* active = current;
        if (active == nullptr || active->seen) return;
        const HWND dialog = FindAdvancedDialog();
        if (dialog != nullptr) {
            active->seen = true;
            (*active->drive)(dialog);
            if (IsWindow(dialog) && IsWindowVisible(dialog)) Notify(dialog, IDCANCEL, BN_CLICKED);
        } else if (GetTickCount() - active->started > 30000) {
            active->seen = true;
        }
    });
    Notify(panel, IDC_ADVANCED, BN_CLICKED);
    KillTimer(nullptr, timer);
    current = nullptr;
    return run.seen;
}

// The process's object counts once the threads that end with a panel or a dialog (the tooltips'
// manager) have given back what they held: counted again, pumping, until they come back to
// expected or the bound passes.
inline GuiResources SettledGuiObjects(const GuiResources& expected) {
    GuiResources now = CountGuiResources();
    message_pump::PumpUntil([&] { return (now = CountGuiResources()) == expected; }, 5000);
    return now;
}

// Objects the system makes once, at a first use that timing decides (a focus drawn, a thread's
// first message on a busy machine), and keeps: a few at most. What a panel or a dialog failed to
// give back would show 100 times over after 100 cycles.
inline constexpr DWORD kMadeOnceBySystem = 4;

inline void ExpectNothingKept(const GuiResources& before, const GuiResources& after, const char* cycles) {
    EXPECT_LE(after.gdi, before.gdi + kMadeOnceBySystem) << "GDI objects kept by " << cycles;
    EXPECT_LE(after.user, before.user + kMadeOnceBySystem) << "user objects kept by " << cycles;
    std::printf("GDI objects %lu -> %lu, user objects %lu -> %lu after %s\n", before.gdi, after.gdi,
                before.user, after.user, cycles);
}

class PanelHost : public testing::Test {
  protected:
    PanelHost() {
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  520, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        const EncCreateRecord record{0, 0, 0};
        encoder_ = plugin_.Create(&record);
    }
    ~PanelHost() override {
        plugin_.Destroy(encoder_);
        if (IsWindow(parent_)) DestroyWindow(parent_);
        message_pump::Drain();
    }

    HWND Show(const char16_t* settings, void* encoder = nullptr, HWND parent = nullptr) {
        const uint64_t window = plugin_.ShowConfigBit(encoder != nullptr ? encoder : encoder_,
                                                      reinterpret_cast<uint64_t>(parent != nullptr ? parent : parent_),
                                                      8, 8, settings);
        message_pump::Drain();
        return reinterpret_cast<HWND>(window);
    }
    std::u16string Remove(int64_t mode = 0, void* encoder = nullptr) {
        const char16_t* text = plugin_.RemoveConfigBit(encoder != nullptr ? encoder : encoder_, mode);
        message_pump::Drain();
        return text == nullptr ? u"(null)" : std::u16string(text);
    }
    // Opens the panel on settings and reads it straight back.
    std::u16string RoundTrip(const char16_t* settings) {
        if (Show(settings) == nullptr) return u"(no panel)";
        return Remove();
    }

    PluginLibrary plugin_;
    HWND parent_ = nullptr;
    void* encoder_ = nullptr;
};

}  // namespace panel_fixture
