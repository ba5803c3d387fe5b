#include "toolkit/win32/memory_bitmap.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <utility>

#include "platform/module.h"

namespace {

// A device context of the screen for one scope.
class ScreenContext {
  public:
    ScreenContext() : dc_(GetDC(nullptr)) {}
    ~ScreenContext() {
        if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
    }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

// A global memory block holding a copy of the bytes, freed however decoding ends.
class GlobalCopy {
  public:
    GlobalCopy(const void* bytes, size_t count) : block_(GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, count)) {
        if (block_ == nullptr) return;
        void* target = GlobalLock(block_);
        if (target == nullptr) {
            GlobalFree(block_);
            block_ = nullptr;
            return;
        }
        std::memcpy(target, bytes, count);
        GlobalUnlock(block_);
    }
    ~GlobalCopy() {
        if (block_ != nullptr) GlobalFree(block_);
    }
    GlobalCopy(const GlobalCopy&) = delete;
    GlobalCopy& operator=(const GlobalCopy&) = delete;
    HGLOBAL Get() const { return block_; }

  private:
    HGLOBAL block_;
};

template <class Interface>
class ComHolder {
  public:
    ComHolder() = default;
    ~ComHolder() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComHolder(const ComHolder&) = delete;
    ComHolder& operator=(const ComHolder&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface** Out() { return &pointer_; }
    Interface* Get() const { return pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

BITMAP Describe(HBITMAP bitmap) {
    BITMAP info{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) != sizeof info) return BITMAP{};
    return info;
}

}  // namespace

MemoryBitmap::MemoryBitmap(MemoryBitmap&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      previous_(std::exchange(other.previous_, nullptr)),
      context_(std::exchange(other.context_, nullptr)),
      ownsContext_(std::exchange(other.ownsContext_, false)) {}

MemoryBitmap& MemoryBitmap::operator=(MemoryBitmap&& other) noexcept {
    if (this != &other) {
        Release();
        bitmap_ = std::exchange(other.bitmap_, nullptr);
        previous_ = std::exchange(other.previous_, nullptr);
        context_ = std::exchange(other.context_, nullptr);
        ownsContext_ = std::exchange(other.ownsContext_, false);
    }
    return *this;
}

bool MemoryBitmap::Create(HDC model, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        Release();
        return false;
    }
    // The new pair is made before the old one goes, since the model may be the holder's own
    // context.
    ScreenContext screen;
    HDC reference = model != nullptr ? model : screen.Get();
    HBITMAP bitmap = reference != nullptr ? CreateCompatibleBitmap(reference, width, height) : nullptr;
    HDC context = bitmap != nullptr ? CreateCompatibleDC(reference) : nullptr;
    Release();
    return Hold(bitmap, context);
}

bool MemoryBitmap::Hold(HBITMAP bitmap, HDC context) {
    if (bitmap == nullptr || context == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (context != nullptr) DeleteDC(context);
        return false;
    }
    bitmap_ = bitmap;
    context_ = context;
    ownsContext_ = true;
    previous_ = SelectObject(context_, bitmap_);
    return true;
}

void MemoryBitmap::Release() {
    if (context_ != nullptr) {
        if (previous_ != nullptr) SelectObject(context_, previous_);
        if (ownsContext_) DeleteDC(context_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    previous_ = nullptr;
    context_ = nullptr;
    ownsContext_ = false;
}

int32_t MemoryBitmap::Width() const { return Describe(bitmap_).bmWidth; }

int32_t MemoryBitmap::Height() const { return Describe(bitmap_).bmHeight; }

BOOL MemoryBitmap::BlitTo(HDC target, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t sourceX, int32_t sourceY, DWORD rop) const {
    if (bitmap_ == nullptr || context_ == nullptr || target == nullptr) return FALSE;
    if (width == -1) width = Width();
    if (height == -1) height = Height();
    return BitBlt(target, x, y, width, height, context_, sourceX, sourceY, rop);
}

void MemoryBitmap::Fill(HBRUSH brush) {
    if (context_ == nullptr || brush == nullptr) return;
    const RECT all{0, 0, Width(), Height()};
    FillRect(context_, &all, brush);
}

bool MemoryBitmap::Adopt(HBITMAP bitmap) {
    if (bitmap == nullptr) return false;
    ScreenContext screen;
    return Hold(bitmap, CreateCompatibleDC(screen.Get()));
}

bool MemoryBitmap::CopyBitmap(HBITMAP bitmap) {
    Release();
    const BITMAP info = Describe(bitmap);
    if (info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    ScreenContext screen;
    HDC source = CreateCompatibleDC(screen.Get());
    HDC target = CreateCompatibleDC(screen.Get());
    HBITMAP copy = CreateCompatibleBitmap(screen.Get(), info.bmWidth, info.bmHeight);
    if (source != nullptr && target != nullptr && copy != nullptr) {
        HGDIOBJ oldSource = SelectObject(source, bitmap);
        HGDIOBJ oldTarget = SelectObject(target, copy);
        BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
    } else if (copy != nullptr) {
        DeleteObject(copy);
        copy = nullptr;
    }
    if (source != nullptr) DeleteDC(source);
    if (target != nullptr) DeleteDC(target);
    return Adopt(copy);
}

bool MemoryBitmap::CopyFrom(const MemoryBitmap& other) {
    // Releasing first would destroy the source.
    if (&other == this) return !IsEmpty();
    const int32_t width = other.Width();
    const int32_t height = other.Height();
    if (other.context_ == nullptr || !Create(other.context_, width, height)) {
        Release();
        return false;
    }
    BitBlt(context_, 0, 0, width, height, other.context_, 0, 0, SRCCOPY);
    return true;
}

bool MemoryBitmap::LoadResource(int32_t resourceId) {
    Release();
    auto module = static_cast<HMODULE>(const_cast<void*>(platform::OwnModuleHandle()));
    if (module == nullptr) module = GetModuleHandleW(nullptr);
    HANDLE image = LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0,
                              LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
    return Adopt(static_cast<HBITMAP>(image));
}

bool MemoryBitmap::LoadFromMemory(const void* bytes, size_t count) {
    Release();
    // Too short for any image file's signature; the decoder never sees it.
    if (bytes == nullptr || count < 8 || count > 0x7FFFFFFF) return false;
    GlobalCopy block(bytes, count);
    if (block.Get() == nullptr) return false;
    ComHolder<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(block.Get(), FALSE, stream.Out()))) return false;
    ComHolder<IPicture> picture;
    if (FAILED(OleLoadPicture(stream.Get(), static_cast<LONG>(count), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(picture.Out()))) ||
        picture.Get() == nullptr)
        return false;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    if (FAILED(picture->get_Width(&width)) || FAILED(picture->get_Height(&height))) return false;
    ScreenContext screen;
    if (screen.Get() == nullptr) return false;
    const int32_t pixelsWide = MulDiv(width, GetDeviceCaps(screen.Get(), LOGPIXELSX), 2540);
    const int32_t pixelsHigh = MulDiv(height, GetDeviceCaps(screen.Get(), LOGPIXELSY), 2540);
    if (!Create(nullptr, pixelsWide, pixelsHigh)) return false;
    // The picture's vertical axis runs upward: starting at its full height with a negative
    // height draws it upright.
    if (FAILED(picture->Render(context_, 0, 0, pixelsWide, pixelsHigh, 0, height, width, -height,
                               nullptr))) {
        Release();
        return false;
    }
    return true;
}
