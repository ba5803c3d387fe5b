#pragma once
// A retained description of a small picture: fills, boxes, frames, gradients, images, lines,
// icons and texts, each with a sequence number for its paint order, a mask that the state bits
// must cover, and positions that may be anchored to the middle or the far edge. The list measures
// its natural size and paints itself into any device context at any origin.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/draw_layout.h"
#include "toolkit/draw_order.h"
#include "toolkit/win32/draw_items.h"
#include "toolkit/win32/icons.h"
#include "toolkit/win32/memory_bitmap.h"
#include "toolkit/win32/text_font_cache.h"

class DrawList {
  public:
    DrawList() = default;
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;
    DrawList(DrawList&&) noexcept = default;
    DrawList& operator=(DrawList&&) noexcept = default;
    ~DrawList() = default;

    // Frees every item with its platform objects; the sizes, numbers and state go back to 0.
    void Clear();

    // A sequence of 0 takes the next number; any other is kept, and later ones come after it.
    void AddFill(const FillSpec& spec, int32_t sequence = 0);
    void AddBox(const BoxSpec& spec, int32_t sequence = 0);
    void AddFrame(const FrameSpec& spec, int32_t sequence = 0);
    void AddGradient(const GradientSpec& spec, int32_t sequence = 0);
    void AddImage(const ImageSpec& spec, int32_t sequence = 0);
    void AddLine(const LineSpec& spec, int32_t sequence = 0);
    void AddIcon(const IconSpec& spec, int32_t sequence = 0);
    void AddText(const TextSpec& spec, int32_t sequence = 0);
    // Clears, then adds every item of other, each one sequence number later.
    void CopyItems(const DrawList& other);

    // Lays the list out when it is dirty, then paints the items that pass the mask rule.
    void Paint(HDC context, int32_t originX, int32_t originY);

    // The natural size found by the last layout.
    ContentSize Content() const { return content_; }
    // Lays the list out if it changed since, measuring its texts in context, and gives the
    // content size: what an owner needs to size its window before the first paint.
    ContentSize Measure(HDC context);
    ContentSize ExtraSize() const { return extra_; }
    ContentSize MinimumSize() const { return minimum_; }
    // Size changes take effect at the next layout: mark the list dirty after them.
    void SetExtraSize(int32_t width, int32_t height) { extra_ = {width, height}; }
    void SetMinimumSize(int32_t width, int32_t height) { minimum_ = {width, height}; }
    void MarkDirty() { dirty_ = true; }
    bool IsDirty() const { return dirty_; }
    uint32_t State() const { return state_; }
    void SetState(uint32_t state) { state_ = state; }
    int32_t NextSequence() const { return sequence_.Next(); }

    int32_t ItemCount(DrawKind kind) const;
    // A text item, for an owner that draws it differently for one paint.
    TextSpec& TextAt(int32_t index) { return texts_.at(static_cast<size_t>(index)).spec; }
    // The bitmap a gradient item keeps between paints, empty when none is kept.
    const MemoryBitmap& GradientCache(int32_t index) const { return gradients_.at(index).cache; }

  private:
    template <class Spec>
    struct Item {
        Spec spec;
        int32_t sequence = 0;
    };
    struct GradientItem : Item<GradientSpec> {
        MemoryBitmap cache;
        int32_t cacheWidth = 0;
        int32_t cacheHeight = 0;
    };
    struct ImageItem : Item<ImageSpec> {
        MemoryBitmap picture;
        std::vector<uint8_t> bytes;  // encoded; decoded again at each paint
    };
    struct IconItem : Item<IconSpec> {
        IconHolder icon;
    };

    template <class Spec>
    void Append(std::vector<Item<Spec>>& items, const Spec& spec, int32_t sequence) {
        items.push_back({spec, sequence_.Take(sequence)});
        dirty_ = true;
    }
    void Layout(HDC context);
    PaintSchedule Schedule() const;
    void PaintFill(HDC context, const Item<FillSpec>& item, POINT origin) const;
    void PaintBox(HDC context, const Item<BoxSpec>& item, POINT origin) const;
    void PaintFrame(HDC context, const Item<FrameSpec>& item, POINT origin) const;
    void PaintGradient(HDC context, GradientItem& item, POINT origin) const;
    void PaintLine(HDC context, const Item<LineSpec>& item, POINT origin) const;
    void PaintImage(HDC context, ImageItem& item, POINT origin) const;
    void PaintIcon(HDC context, IconItem& item, POINT origin) const;
    void PaintText(HDC context, const Item<TextSpec>& item, POINT origin, TextFontCache& fonts) const;
    RECT Place(const DrawRect& rect, POINT origin) const;
    static ContentSize PictureSize(ImageItem& item);

    std::vector<Item<FillSpec>> fills_;
    std::vector<Item<BoxSpec>> boxes_;
    std::vector<Item<FrameSpec>> frames_;
    std::vector<GradientItem> gradients_;
    std::vector<ImageItem> images_;
    std::vector<Item<LineSpec>> lines_;
    std::vector<IconItem> icons_;
    std::vector<Item<TextSpec>> texts_;
    ContentSize content_;
    bool dirty_ = true;
    ContentSize extra_;
    ContentSize minimum_;
    SequenceCounter sequence_;
    uint32_t state_ = 0;
};
