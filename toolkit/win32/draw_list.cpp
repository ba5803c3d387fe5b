/*
 * Keeps the items of a picture in one vector per kind and turns them into a size and a painting
 * order. Each add copies its description, takes a sequence number and marks the list dirty.
 * Measure and Paint lay the list out only while it is dirty, which fixes the content size that
 * anchored positions are resolved against. Paint then merges the vectors into one schedule,
 * ordered by sequence and filtered by the state bits, and hands each item to the paint method of
 * its kind. The state bits are read only at paint, so changing them needs no new layout.
 */
#include "toolkit/win32/draw_list.h"

#include <shellapi.h>

#include <string>

void DrawList::Clear() {
    fills_.clear();
    boxes_.clear();
    frames_.clear();
    gradients_.clear();
    images_.clear();
    lines_.clear();
    icons_.clear();
    texts_.clear();
    // A cleared list is a new one: no size is left over from what it held.
    content_ = {};
    dirty_ = true;
    // The extra and minimum sizes go too, so an owner that clears a list to fill it again has to
    // set them again before the next layout.
    extra_ = {};
    minimum_ = {};
    sequence_.Reset();
    state_ = 0;
}

void DrawList::AddFill(const FillSpec& spec, int32_t sequence) { Append(fills_, spec, sequence); }

void DrawList::AddBox(const BoxSpec& spec, int32_t sequence) { Append(boxes_, spec, sequence); }

void DrawList::AddFrame(const FrameSpec& spec, int32_t sequence) { Append(frames_, spec, sequence); }

// A gradient carries a cache beside its description, so it cannot go through Append. The cache
// starts empty with a size of 0 by 0, and the first paint over a non-empty area draws it.
void DrawList::AddGradient(const GradientSpec& spec, int32_t sequence) {
    GradientItem item;
    item.spec = spec;
    item.sequence = sequence_.Take(sequence);
    gradients_.push_back(std::move(item));
    dirty_ = true;
}

void DrawList::AddImage(const ImageSpec& spec, int32_t sequence) {
    ImageItem item;
    item.spec = spec;
    // The first usable source is taken and the rest are ignored, even if copying it fails. Bytes
    // with a count of 0 are passed over, so a memory bitmap given beside them still counts. With
    // no usable source the item stays in the list and paints nothing.
    if (spec.bitmap != nullptr) {
        item.picture.CopyBitmap(spec.bitmap);
    } else if (spec.bytes != nullptr && spec.byteCount > 0) {
        const auto* bytes = static_cast<const uint8_t*>(spec.bytes);
        item.bytes.assign(bytes, bytes + spec.byteCount);
    } else if (spec.memory != nullptr && spec.memory->Width() != 0) {
        item.picture.CopyFrom(*spec.memory);
    }
    // The sources are the caller's; what the item needs of them is copied.
    item.spec.bitmap = nullptr;
    item.spec.bytes = nullptr;
    item.spec.byteCount = 0;
    item.spec.memory = nullptr;
    item.sequence = sequence_.Take(sequence);
    images_.push_back(std::move(item));
    dirty_ = true;
}

void DrawList::AddLine(const LineSpec& spec, int32_t sequence) { Append(lines_, spec, sequence); }

void DrawList::AddIcon(const IconSpec& spec, int32_t sequence) {
    IconItem item;
    item.spec = spec;
    item.icon.Reset(spec.icon != nullptr ? DuplicateIcon(nullptr, spec.icon) : nullptr);
    item.spec.icon = nullptr;
    item.sequence = sequence_.Take(sequence);
    icons_.push_back(std::move(item));
    dirty_ = true;
}

void DrawList::AddText(const TextSpec& spec, int32_t sequence) { Append(texts_, spec, sequence); }

void DrawList::CopyItems(const DrawList& other) {
    // Clearing first would empty the source.
    if (&other == this) return;
    // This list's extra size, minimum size and state are lost here, and those of the other list
    // are not taken over.
    Clear();
    // Going kind by kind does not disturb the painting order, because each item brings a number
    // derived from its own instead of taking the next free one.
    for (const auto& item : other.fills_) AddFill(item.spec, CopiedSequence(item.sequence));
    for (const auto& item : other.boxes_) AddBox(item.spec, CopiedSequence(item.sequence));
    for (const auto& item : other.frames_) AddFrame(item.spec, CopiedSequence(item.sequence));
    for (const auto& item : other.gradients_) AddGradient(item.spec, CopiedSequence(item.sequence));
    for (const auto& item : other.lines_) AddLine(item.spec, CopiedSequence(item.sequence));
    for (const auto& item : other.images_) {
        ImageSpec spec = item.spec;
        // AddImage looks at bytes before memory, so an encoded picture is copied in its encoded
        // form and one held as a bitmap falls through to memory. A picture already released after
        // its paint has width 0 and leaves the copy without one.
        spec.bytes = item.bytes.empty() ? nullptr : item.bytes.data();
        spec.byteCount = item.bytes.size();
        spec.memory = &item.picture;
        AddImage(spec, CopiedSequence(item.sequence));
    }
    for (const auto& item : other.icons_) {
        IconSpec spec = item.spec;
        spec.icon = item.icon.Get();
        AddIcon(spec, CopiedSequence(item.sequence));
    }
    for (const auto& item : other.texts_) AddText(item.spec, CopiedSequence(item.sequence));
}

int32_t DrawList::ItemCount(DrawKind kind) const {
    switch (kind) {
        case DrawKind::Fill: return static_cast<int32_t>(fills_.size());
        case DrawKind::Box: return static_cast<int32_t>(boxes_.size());
        case DrawKind::Frame: return static_cast<int32_t>(frames_.size());
        case DrawKind::Gradient: return static_cast<int32_t>(gradients_.size());
        case DrawKind::Image: return static_cast<int32_t>(images_.size());
        case DrawKind::Line: return static_cast<int32_t>(lines_.size());
        case DrawKind::Icon: return static_cast<int32_t>(icons_.size());
        case DrawKind::Text: return static_cast<int32_t>(texts_.size());
    }
    return 0;
}

ContentSize DrawList::PictureSize(ImageItem& item) {
    if (!item.picture.IsEmpty()) return {item.picture.Width(), item.picture.Height()};
    if (item.bytes.empty()) return {};
    // Encoded pictures are decoded at each paint; measuring needs one decode of its own.
    MemoryBitmap decoded;
    // Bytes that cannot be decoded measure 0 by 0 and do not stop the layout.
    if (!decoded.LoadFromMemory(item.bytes.data(), item.bytes.size())) return {};
    return {decoded.Width(), decoded.Height()};
}

// Masks are not looked at here: an item hidden by the state bits still takes its room, and the
// content size stays the same when the state changes.
void DrawList::Layout(HDC context) {
    DrawLayout layout;
    auto rectangles = [&layout](const auto& items) {
        for (const auto& item : items) {
            const DrawRect& r = item.spec.rect;
            layout.AddRectangle(r.left, r.top, r.right, r.bottom);
        }
    };
    rectangles(fills_);
    rectangles(boxes_);
    rectangles(frames_);
    rectangles(gradients_);
    for (const auto& item : lines_) layout.AddLine(item.spec.x1, item.spec.y1, item.spec.x2, item.spec.y2);
    for (auto& item : images_) {
        const ContentSize size = PictureSize(item);
        layout.AddPicture(item.spec.x, item.spec.y, size.width, size.height);
    }
    for (const auto& item : icons_) {
        layout.AddPicture(item.spec.x, item.spec.y, IconWidth(item.icon.Get()), IconHeight(item.icon.Get()));
    }
    TextFontCache fonts;
    for (const auto& item : texts_) {
        FontHolder* font = fonts.For(context, item.spec);
        // A text without a font adds nothing to the size, and PaintText skips it in the same way.
        if (font == nullptr) continue;
        // Measured as painted: a text held to a maximum width must not widen the picture to its
        // full length, or everything anchored to the far edge moves out with it.
        std::u16string text = item.spec.text;
        if (item.spec.maxWidth != 0) font->Ellipsize(item.spec.maxWidth, text);
        layout.AddText(item.spec.x, item.spec.y, font->TextWidth(context, text, true),
                       font->TextHeight(context, text, true));
    }
    fonts.Release();
    content_ = layout.Finish(extra_, minimum_);
    dirty_ = false;
}

PaintSchedule DrawList::Schedule() const {
    PaintSchedule schedule;
    auto add = [&schedule](DrawKind kind, const auto& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            // The index is a place in the vector of its kind, so the third box goes in as Box with
            // index 2. The vectors must not grow or shrink between building the schedule and
            // painting from it.
            schedule.Add(kind, static_cast<int32_t>(i), items[i].sequence, items[i].spec.mask);
        }
    };
    add(DrawKind::Fill, fills_);
    add(DrawKind::Box, boxes_);
    add(DrawKind::Frame, frames_);
    add(DrawKind::Gradient, gradients_);
    add(DrawKind::Image, images_);
    add(DrawKind::Line, lines_);
    add(DrawKind::Icon, icons_);
    add(DrawKind::Text, texts_);
    return schedule;
}

ContentSize DrawList::Measure(HDC context) {
    // Without a context a dirty list stays dirty and gives the size of its previous layout, or 0
    // by 0 when it has had none since it was cleared.
    if (context != nullptr && dirty_) Layout(context);
    return content_;
}

void DrawList::Paint(HDC context, int32_t originX, int32_t originY) {
    if (context == nullptr) return;
    // Has to come before the first item is painted, since every paint method resolves its
    // positions against the content size found here.
    if (dirty_) Layout(context);
    const POINT origin{originX, originY};
    TextFontCache fonts;
    for (const ScheduledItem& scheduled : Schedule().Order(state_)) {
        const size_t i = static_cast<size_t>(scheduled.index);
        switch (scheduled.kind) {
            case DrawKind::Fill: PaintFill(context, fills_[i], origin); break;
            case DrawKind::Box: PaintBox(context, boxes_[i], origin); break;
            case DrawKind::Frame: PaintFrame(context, frames_[i], origin); break;
            case DrawKind::Gradient: PaintGradient(context, gradients_[i], origin); break;
            case DrawKind::Image: PaintImage(context, images_[i], origin); break;
            case DrawKind::Line: PaintLine(context, lines_[i], origin); break;
            case DrawKind::Icon: PaintIcon(context, icons_[i], origin); break;
            case DrawKind::Text: PaintText(context, texts_[i], origin, fonts); break;
        }
    }
    // One cache serves all the texts of this paint, so it is let go only after the last item.
    fonts.Release();
}
