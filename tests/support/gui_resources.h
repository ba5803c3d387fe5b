#pragma once
// Counts of the process's GDI and user objects, to show that create and release cycles give back
// everything they made.
//
// Windows answers GetGuiResources. Wine answers 0 for both, so there the live objects are found by
// probing handle values: Wine forms a GDI handle as its slot in a 16-bit table with a generation
// in the high word, and a user handle (window, menu, icon, cursor) as 0x20 + 2 × slot, likewise;
// both tables take a handle whose high word is 0 as naming the slot's current object. Every slot
// is asked once: GetObjectType for GDI, and IsWindow (of this process), IsMenu and GetIconInfo for
// user objects.
#include <windows.h>
#include <winternl.h>

#include <cstdint>

struct GuiResources {
    DWORD gdi = 0;
    DWORD user = 0;
    bool operator==(const GuiResources&) const = default;
};

namespace gui_resources_detail {

inline DWORD ProbeGdiObjects() {
    DWORD count = 0;
    for (uintptr_t slot = 1; slot <= 0xFFFF; ++slot)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++count;
    return count;
}

inline bool IsOwnWindow(HWND window) {
    DWORD process = 0;
    return IsWindow(window) && GetWindowThreadProcessId(window, &process) != 0 &&
           process == GetCurrentProcessId();
}

inline bool IsIcon(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return true;
}

inline DWORD ProbeUserObjects() {
    DWORD count = 0;
    for (uintptr_t value = 0x20; value <= 0xFFEF; value += 2) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (IsOwnWindow(static_cast<HWND>(handle)) || IsMenu(static_cast<HMENU>(handle)) ||
            IsIcon(static_cast<HICON>(handle)))
            ++count;
    }
    return count;
}

}  // namespace gui_resources_detail

inline GuiResources CountGuiResources() {
    GuiResources counts{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                        GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)};
    // A process that has drawn anything holds stock objects at least: 0 means nobody counted.
    if (counts.gdi == 0) counts.gdi = gui_resources_detail::ProbeGdiObjects();
    if (counts.user == 0) counts.user = gui_resources_detail::ProbeUserObjects();
    return counts;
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
