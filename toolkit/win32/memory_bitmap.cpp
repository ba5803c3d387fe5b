#include "toolkit/win32/memory_bitmap.h"

#include <ocidl.h>
#include <olectl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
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
    // Nothing for no bytes.
    GlobalCopy(const void* bytes, size_t count)
        : block_(bytes != nullptr && count > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, count)
                                               : nullptr) {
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

// The bytes as a stream over a global copy of them; none for bytes too short for any image
// file's signature, which the decoders never see.
class ImageStream {
  public:
    ImageStream(const void* bytes, size_t count) : block_(bytes, Usable(bytes, count) ? count : 0) {
        // A stream that could not be made stays null.
        if (block_.Get() != nullptr) CreateStreamOnHGlobal(block_.Get(), FALSE, stream_.Out());
    }
    IStream* Get() const { return stream_.Get(); }

  private:
    static bool Usable(const void* bytes, size_t count) {
        return bytes != nullptr && count >= 8 && count <= 0x7FFFFFFF;
    }
    GlobalCopy block_;
    ComHolder<IStream> stream_;
};

// COM for the imaging component on a thread that may have none. Every successful
// CoInitializeEx is balanced, which undoes only what this one did: S_FALSE (already
// initialised) just counts. A thread in the other apartment model keeps it and is usable as is.
class ComForThisCall {
  public:
    ComForThisCall() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComForThisCall() {
        if (initialised_) CoUninitialize();
    }
    ComForThisCall(const ComForThisCall&) = delete;
    ComForThisCall& operator=(const ComForThisCall&) = delete;

  private:
    bool initialised_;
};

// The largest picture the imaging path decodes: its pixels must fit one copy call.
constexpr uint64_t kMaxWicBytes = 0x7FFFFFFF;

// A 32-bit top-down DIB section for the converted pixels, filled by CopyPixels.
HBITMAP CopyToDibSection(IWICBitmapSource* source) {
    UINT width = 0, height = 0;
    if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;
    const uint64_t stride = uint64_t{width} * 4;
    if (stride * height > kMaxWicBytes) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ScreenContext screen;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    if (bits == nullptr ||
        FAILED(source->CopyPixels(nullptr, static_cast<UINT>(stride),
                                  static_cast<UINT>(stride * height), static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP DecodeWithWic(IStream* stream) {
    ComForThisCall com;
    ComHolder<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()))))
        return nullptr;
    // The picture decoder may have read part of the stream already.
    const LARGE_INTEGER start{};
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return nullptr;
    ComHolder<IWICBitmapDecoder> decoder;
    ComHolder<IWICBitmapFrameDecode> frame;
    ComHolder<IWICFormatConverter> converter;
    if (FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.Out())) ||
        FAILED(decoder->GetFrame(0, frame.Out())) ||
        FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    return CopyToDibSection(converter.Get());
}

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

namespace {

// BMP, GIF, JPEG, icons and cursors, placeable and enhanced metafiles: what the picture decoder
// reads everywhere. When it refuses one of them the bytes are damaged, and another decoder would
// only make pixels of what lies beyond them.
bool IsPictureDecoderFormat(const uint8_t* bytes, size_t count) {
    auto startsWith = [&](std::initializer_list<uint8_t> signature, size_t at = 0) {
        return count >= at + signature.size() &&
               std::equal(signature.begin(), signature.end(), bytes + at);
    };
    return startsWith({'B', 'M'}) || startsWith({'G', 'I', 'F', '8'}) || startsWith({0xFF, 0xD8}) ||
           startsWith({0, 0, 1, 0}) || startsWith({0, 0, 2, 0}) ||
           startsWith({0xD7, 0xCD, 0xC6, 0x9A}) ||
           (startsWith({1, 0, 0, 0}) && startsWith({' ', 'E', 'M', 'F'}, 40));
}

}  // namespace

bool MemoryBitmap::LoadFromMemory(const void* bytes, size_t count) {
    Release();
    const ImageStream image(bytes, count);
    if (image.Get() == nullptr) return false;
    if (LoadPicture(image.Get(), count)) return true;
    // The picture decoder reads PNG under Wine but not on Windows, where the imaging component
    // takes over the formats it does not know.
    return !IsPictureDecoderFormat(static_cast<const uint8_t*>(bytes), count) &&
           Adopt(DecodeWithWic(image.Get()));
}

bool MemoryBitmap::LoadFromMemoryThroughWic(const void* bytes, size_t count) {
    Release();
    const ImageStream image(bytes, count);
    return image.Get() != nullptr && Adopt(DecodeWithWic(image.Get()));
}

bool MemoryBitmap::LoadPicture(IStream* stream, size_t count) {
    ComHolder<IPicture> picture;
    if (FAILED(OleLoadPicture(stream, static_cast<LONG>(count), FALSE, IID_IPicture,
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
