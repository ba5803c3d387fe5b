/*
 * Hands out sequence numbers and turns the collected items into a painting order. Order filters
 * and sorts a copy of the entries, so one schedule can be ordered again for another state.
 */
#include "toolkit/draw_order.h"

#include <algorithm>

namespace {

// The number after a sequence, held at the largest one rather than wrapping to negative ones,
// which would never be painted.
int32_t After(int32_t sequence) { return sequence == INT32_MAX ? INT32_MAX : sequence + 1; }

// The place in kPaintOrder, not the enum value: Gradient is stored as 3 but ranks 2, before Frame.
// A kind missing from the table would rank last.
int PaintRank(DrawKind kind) {
    return static_cast<int>(std::find(kPaintOrder.begin(), kPaintOrder.end(), kind) -
                            kPaintOrder.begin());
}

}  // namespace

int32_t SequenceCounter::Take(int32_t requested) {
    if (requested == 0) {
        const int32_t taken = next_;
        next_ = After(next_);
        return taken;
    }
    // The count never moves back: with next_ at 5, a request for 2 leaves 5 and a request for 9
    // makes it 10.
    next_ = std::max(next_, After(requested));
    return requested;
}

int32_t CopiedSequence(int32_t sequence) { return After(sequence); }

void PaintSchedule::Add(DrawKind kind, int32_t index, int32_t sequence, uint32_t mask) {
    entries_.push_back({{kind, index}, sequence, mask});
}

std::vector<ScheduledItem> PaintSchedule::Order(uint32_t state) const {
    std::vector<Entry> painted;
    for (const Entry& entry : entries_) {
        if (entry.sequence >= 0 && PassesMask(entry.mask, state)) painted.push_back(entry);
    }
    std::stable_sort(painted.begin(), painted.end(), [](const Entry& a, const Entry& b) {
        if (a.sequence != b.sequence) return a.sequence < b.sequence;
        if (a.item.kind != b.item.kind) return PaintRank(a.item.kind) < PaintRank(b.item.kind);
        return a.item.index < b.item.index;
    });
    std::vector<ScheduledItem> order;
    order.reserve(painted.size());
    for (const Entry& entry : painted) order.push_back(entry.item);
    return order;
}
