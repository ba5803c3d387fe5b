#pragma once
// An off-screen image: a bitmap selected into a memory device context of its own, given back on
// release or destruction.
#include <windows.h>

#include <cstddef>
#include <cstdint>

class MemoryBitmap {
  public:
    MemoryBitmap() = default;
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;
    MemoryBitmap(MemoryBitmap&& other) noexcept;
    MemoryBitmap& operator=(MemoryBitmap&& other) noexcept;
    ~MemoryBitmap() { Release(); }

    // A bitmap compatible with model (the screen when null) and a context for it. A width or
    // height of 0 or less creates nothing.
    bool Create(HDC model, int32_t width, int32_t height);
    void Release();

    int32_t Width() const;
    int32_t Height() const;
    // A width or height of -1 is the bitmap's own. 0 when the bitmap, its context or the target
    // is missing.
    BOOL BlitTo(HDC target, int32_t x, int32_t y, int32_t width = -1, int32_t height = -1,
                int32_t sourceX = 0, int32_t sourceY = 0, DWORD rop = SRCCOPY) const;
    void Fill(HBRUSH brush);

    // An own copy of any platform bitmap; none of a bitmap without pixels.
    bool CopyBitmap(HBITMAP bitmap);
    bool CopyFrom(const MemoryBitmap& other);
    // A bitmap resource of the library's own module, at its natural size.
    bool LoadResource(int32_t resourceId);
    // An image file held in memory, in any format the system's picture decoder or, after it,
    // the imaging component reads.
    bool LoadFromMemory(const void* bytes, size_t count);
    // The same through the imaging component alone, as 32-bit pixels.
    bool LoadFromMemoryThroughWic(const void* bytes, size_t count);

    HDC Context() const { return context_; }
    HBITMAP Bitmap() const { return bitmap_; }
    bool IsEmpty() const { return bitmap_ == nullptr; }

  private:
    // Takes ownership of bitmap and gives it a context compatible with the screen.
    bool Adopt(HBITMAP bitmap);
    // Takes both, or gives back whichever exists when one is missing.
    bool Hold(HBITMAP bitmap, HDC context);
    bool LoadPicture(IStream* stream, size_t count);

    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    HDC context_ = nullptr;
    bool ownsContext_ = false;
};
