#pragma once

// What the rate converter's set-ups make and never change afterwards (filter designs, the long
// filter's spectra), kept once per process for the set-ups of the same kind that follow: a
// converter host sets up a conversion for every file, mostly at the same few rate pairs.
//
// Conventions: sizes in bytes of heap the products hold. Products are shared and immutable; a
// converter keeps what it took even after the store has let it go. Safe from several threads:
// the one lock is held only to look up and to insert, never while a product is made, so two
// set-ups that miss the same key at once both make it and the first kept wins.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

// Everything a product depends on; the first field names what kind of product it is, which
// fixes its type.
struct ResamplerCacheKey {
    enum class Kind : std::int64_t { kDesign = 1, kFilterSpectra };
    std::array<std::int64_t, 12> fields{};

    ResamplerCacheKey() = default;
    ResamplerCacheKey(Kind kind, std::initializer_list<std::int64_t> values);
    bool operator==(const ResamplerCacheKey&) const = default;
};

class clResamplerCache {
  public:
    // Set-ups of the usual rates keep 1.4 to 4.1 MB each (the long filter's design and spectra;
    // the most at 11025 -> 192000 Hz, about 2.4 MB on average): room for the dozen pairs or so
    // a host's files come in, and never more than a small part of a conversion's own memory.
    static constexpr std::size_t kDefaultBoundBytes = std::size_t{32} << 20;

    explicit clResamplerCache(std::size_t boundBytes = kDefaultBoundBytes) : bound_(boundBytes) {}
    clResamplerCache(const clResamplerCache&) = delete;
    clResamplerCache& operator=(const clResamplerCache&) = delete;

    // The one store the converters of the process use.
    static clResamplerCache& Shared();

    // The product kept under `key`, or the one `make` returns (a std::shared_ptr<const Product>,
    // null for none), which is then kept unless it alone outgrows the bound. `bytes` sizes a
    // product. `make` runs without the lock.
    template <typename Product, typename Make, typename Bytes>
    std::shared_ptr<const Product> Find(const ResamplerCacheKey& key, Make&& make, Bytes&& bytes) {
        if (std::shared_ptr<const void> kept = Lookup(key))
            return std::static_pointer_cast<const Product>(kept);
        std::shared_ptr<const Product> made = make();
        if (made == nullptr) return made;
        return std::static_pointer_cast<const Product>(Insert(key, made, bytes(*made)));
    }

    // Lets every product go; converters that hold one keep it.
    void Clear();
    std::size_t Bytes() const;
    std::size_t Entries() const;
    // Products let go to stay within the bound, since the process began.
    std::size_t Evictions() const;
    std::size_t BoundBytes() const { return bound_; }

  private:
    struct Entry {
        ResamplerCacheKey key;
        std::shared_ptr<const void> product;
        std::size_t bytes = 0;
    };

    std::shared_ptr<const void> Lookup(const ResamplerCacheKey& key);
    // Returns what is kept under the key afterwards: an earlier insert of the same key wins.
    std::shared_ptr<const void> Insert(const ResamplerCacheKey& key,
                                       std::shared_ptr<const void> product, std::size_t bytes);

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::size_t bytes_ = 0;
    std::size_t evictions_ = 0;
    const std::size_t bound_;
};
