#pragma once
// Which items of a draw list are painted, and in which order: by sequence number first, then by
// kind, then in the order they were added. Items that share a sequence number thus stack in a
// fixed way (a fill under a box under a text) whatever order their owner added them in.
#include <array>
#include <cstdint>
#include <vector>

// The kinds in the order the list stores them.
enum class DrawKind : uint8_t { Fill, Box, Frame, Gradient, Image, Line, Icon, Text };
inline constexpr int kDrawKinds = 8;

// Within one sequence number.
inline constexpr std::array<DrawKind, kDrawKinds> kPaintOrder = {
    DrawKind::Fill, DrawKind::Box,   DrawKind::Gradient, DrawKind::Frame,
    DrawKind::Line, DrawKind::Image, DrawKind::Icon,     DrawKind::Text};
// The order in which one list's items are copied into another.
inline constexpr std::array<DrawKind, kDrawKinds> kCopyOrder = {
    DrawKind::Fill, DrawKind::Box,   DrawKind::Frame, DrawKind::Gradient,
    DrawKind::Line, DrawKind::Image, DrawKind::Icon,  DrawKind::Text};

// Mask 0 is always drawn; any other mask only when all of its bits are in the state.
constexpr bool PassesMask(uint32_t mask, uint32_t state) { return (mask & state) == mask; }

// The sequence numbers the adds of one list hand out.
class SequenceCounter {
  public:
    // 0 takes the next number; any other number is kept, and later numbers come after it.
    int32_t Take(int32_t requested);
    int32_t Next() const { return next_; }
    void Reset() { next_ = 0; }

  private:
    int32_t next_ = 0;
};

// The number an item gets when copied into another list: one more. Every copied item moves by
// the same step, so the copies stack as the originals did.
int32_t CopiedSequence(int32_t sequence);

struct ScheduledItem {
    DrawKind kind;
    int32_t index;  // within its kind, in the order added
    bool operator==(const ScheduledItem&) const = default;
};

class PaintSchedule {
  public:
    void Add(DrawKind kind, int32_t index, int32_t sequence, uint32_t mask);
    // The items that pass the mask rule for this state, in paint order. Negative sequence
    // numbers are never reached by the count that starts at 0, so they are not painted.
    std::vector<ScheduledItem> Order(uint32_t state) const;

  private:
    struct Entry {
        ScheduledItem item;
        int32_t sequence;
        uint32_t mask;
    };
    std::vector<Entry> entries_;
};
