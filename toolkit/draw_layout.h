#pragma once
// The natural size of a draw list, measured from its items. Anchored positions are resolved
// against a content size of 0 while measuring, and negative positions count as 0, so an item
// anchored to the far edge never makes the picture grow by itself.
#include <cstdint>

struct ContentSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ContentSize&) const = default;
};

class DrawLayout {
  public:
    // Rectangles of every kind, as position words: the size reaches their largest x and y.
    void AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Images and icons: the position plus the pixel size.
    void AddPicture(int32_t x, int32_t y, int32_t width, int32_t height);
    // Texts reach 4 pixels beyond their measured width and 1 below their height.
    void AddText(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight);

    // The measured size plus the extra size, raised to the minimum size.
    ContentSize Finish(ContentSize extra, ContentSize minimum) const;

  private:
    void Reach(int64_t x, int64_t y);

    int64_t width_ = 0;
    int64_t height_ = 0;
};
