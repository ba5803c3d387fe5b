#pragma once
// Counts of the process's GDI and user objects, to show that create and release cycles give back
// everything they made.
#include <windows.h>
#include <winternl.h>

#include <cstdint>

struct GuiResources {
    DWORD gdi = 0;
    DWORD user = 0;
    bool operator==(const GuiResources&) const = default;
};

inline GuiResources CountGuiResources() {
    return {GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
            GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
}

// Wine answers GetGuiResources with 0 for every process, so there the counts come from what the
// process can see itself: the used entries of the GDI handle table that the process environment
// block points to (Wine keeps one table per process; on Windows it is shared, and GetGuiResources
// answers), and for user objects the windows of the process, top-level and child. Wine's icons and
// menus, which Windows counts as user objects, are not counted there.
namespace gui_resources_detail {

// The table's entries: 24 bytes each, the owner's process id at byte 8, the type at byte 14 (0:
// free); the table's address at byte 0xF8 of the 64-bit process environment block.
inline DWORD UsedGdiHandles() {
    using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    if (query == nullptr ||
        query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0 ||
        basic.PebBaseAddress == nullptr)
        return 0;
    const auto* environment = reinterpret_cast<const uint8_t*>(basic.PebBaseAddress);
    const auto* table = *reinterpret_cast<const uint8_t* const*>(environment + 0xF8);
    if (table == nullptr) return 0;
    constexpr int kEntries = 0x10000;
    constexpr int kEntryBytes = 24;
    DWORD used = 0;
    for (int index = 0; index < kEntries; ++index) used += table[index * kEntryBytes + 14] != 0;
    return used;
}

inline BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<DWORD*>(count);
    return TRUE;
}

inline BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    ++*reinterpret_cast<DWORD*>(count);
    EnumChildWindows(window, CountChild, count);
    return TRUE;
}

inline DWORD OwnWindows() {
    DWORD count = 0;
    EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace gui_resources_detail

// As CountGuiResources where the system counts; under Wine, the counts described above.
inline GuiResources CountProcessGuiObjects() {
    const GuiResources system = CountGuiResources();
    if (system.gdi != 0) return system;
    return {gui_resources_detail::UsedGdiHandles(), gui_resources_detail::OwnWindows()};
}

// 0x00BBGGRR, as GetPixel answers; CLR_INVALID outside the bitmap.
inline uint32_t PixelAt(HDC context, int x, int y) { return GetPixel(context, x, y); }
