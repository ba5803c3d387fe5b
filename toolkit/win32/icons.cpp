/*
 * Loads icons at a requested size, reads their size back from the colour bitmap, and owns them one
 * at a time. Loading tries the common controls' scaling loader first and falls back to LoadImageW.
 * IconHolder passes each replacement through Reset, which destroys the icon held before.
 */
#include "toolkit/win32/icons.h"

namespace {

using LoadIconWithScaleDownFunction = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);

// Looked up at run time: only version 6 of the common controls has it, and a DLL that imported it
// would not load into a host that runs without that version's manifest.
LoadIconWithScaleDownFunction ScaleDownLoader() {
    // This finds the DLL just when the process has already loaded it, and adds no reference.
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (controls == nullptr) return nullptr;
    return reinterpret_cast<LoadIconWithScaleDownFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(controls, "LoadIconWithScaleDown")));
}

BITMAP ColourBitmapOf(HICON icon) {
    BITMAP info{};
    ICONINFO parts{};
    if (icon == nullptr || !GetIconInfo(icon, &parts)) return info;
    if (parts.hbmColor != nullptr && GetObjectW(parts.hbmColor, sizeof info, &info) != sizeof info) {
        info = BITMAP{};
    }
    // GetIconInfo creates both bitmaps for the caller, so each measurement would leak two GDI
    // objects without these calls.
    if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
    if (parts.hbmMask != nullptr) DeleteObject(parts.hbmMask);
    return info;
}

}  // namespace

HICON LoadIconScaled(HMODULE module, int32_t resourceId, int32_t width, int32_t height) {
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    HICON icon = nullptr;
    if (LoadIconWithScaleDownFunction load = ScaleDownLoader();
        load == nullptr || FAILED(load(module, MAKEINTRESOURCEW(resourceId), width, height, &icon))) {
        icon = nullptr;
    }
    if (icon == nullptr) {
        // Without LR_SHARED the icon belongs to the caller, so DestroyIcon is right for icons from
        // either loader.
        icon = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, width, height, 0));
    }
    return icon;
}

int32_t IconWidth(HICON icon) { return ColourBitmapOf(icon).bmWidth; }

int32_t IconHeight(HICON icon) { return ColourBitmapOf(icon).bmHeight; }

IconHolder& IconHolder::operator=(IconHolder&& other) noexcept {
    if (this != &other) {
        Reset(other.icon_);
        other.icon_ = nullptr;
    }
    return *this;
}

bool IconHolder::LoadScaled(HMODULE module, int32_t resourceId, int32_t width, int32_t height) {
    // The old icon goes before loading, so a failed load leaves the holder empty.
    Release();
    icon_ = LoadIconScaled(module, resourceId, width, height);
    return icon_ != nullptr;
}

void IconHolder::Reset(HICON icon) {
    // Resetting to the icon already held must not destroy it, since the handle stays in use.
    if (icon_ != nullptr && icon_ != icon) DestroyIcon(icon_);
    icon_ = icon;
}
