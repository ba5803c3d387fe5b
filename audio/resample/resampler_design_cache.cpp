#include "audio/resample/resampler_design_cache.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

ResamplerCacheKey::ResamplerCacheKey(Kind kind, std::initializer_list<std::int64_t> values) {
    // A field cut off would let two different products share a key.
    if (values.size() >= fields.size()) throw std::logic_error("resampler cache key too long");
    fields[0] = static_cast<std::int64_t>(kind);
    std::copy(values.begin(), values.end(), fields.begin() + 1);
}

clResamplerCache& clResamplerCache::Shared() {
    static clResamplerCache cache;
    return cache;
}

// A handful of entries: a walk of the list costs less than the set-up of any of them.
std::shared_ptr<const void> clResamplerCache::Lookup(const ResamplerCacheKey& key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found == entries_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found);
    return found->product;
}

std::shared_ptr<const void> clResamplerCache::Insert(const ResamplerCacheKey& key,
                                                     std::shared_ptr<const void> product,
                                                     std::size_t bytes) {
    // Dropped products are freed after the lock is let go: freeing megabytes is no work for it.
    std::list<Entry> evicted;
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found != entries_.end()) return found->product;
    if (bytes > bound_) return product;
    entries_.push_front(Entry{key, product, bytes});
    bytes_ += bytes;
    while (bytes_ > bound_) {
        bytes_ -= entries_.back().bytes;
        ++evictions_;
        evicted.splice(evicted.begin(), entries_, std::prev(entries_.end()));
    }
    return product;
}

void clResamplerCache::Clear() {
    std::list<Entry> evicted;
    const std::lock_guard<std::mutex> lock(mutex_);
    evicted.swap(entries_);
    bytes_ = 0;
}

std::size_t clResamplerCache::Bytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::size_t clResamplerCache::Evictions() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return evictions_;
}

std::size_t clResamplerCache::Entries() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}
