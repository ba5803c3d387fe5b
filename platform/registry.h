#pragma once
// The user's settings store (the registry where the system has one). A system without one opens
// every key as none, so that callers take their defaults.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };
enum class RegistryAccess { Query, ReadWrite };

// An open key, closed when it goes; a key that did not open is none and reads nothing.
class RegistryKey {
  public:
    RegistryKey() = default;
    explicit RegistryKey(void* native) : native_(native) {}
    ~RegistryKey();
    RegistryKey(RegistryKey&& other) noexcept : native_(other.native_) { other.native_ = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool IsOpen() const { return native_ != nullptr; }
    void* Native() const { return native_; }

  private:
    void* native_ = nullptr;
};

namespace detail {
struct RegistryBaseText {
    std::mutex lock;
    std::u16string text;
};
inline RegistryBaseText& BaseText() {
    static RegistryBaseText base;
    return base;
}
}  // namespace detail

// Put in front of every path OpenKey opens; empty when the library is loaded. Both backends
// share it, so it lives here.
inline std::u16string RegistryBase() {
    std::lock_guard<std::mutex> hold(detail::BaseText().lock);
    return detail::BaseText().text;
}
inline void SetRegistryBase(std::u16string_view base) {
    std::lock_guard<std::mutex> hold(detail::BaseText().lock);
    detail::BaseText().text = base;
}

// Opens base + path under root, creating it when missing.
RegistryKey OpenKey(RegistryRoot root, std::u16string_view path, RegistryAccess access);
// A 32-bit number stored as such and exactly four bytes long; anything else reads as none.
std::optional<uint32_t> ReadDword(const RegistryKey& key, std::u16string_view name);
// A text value (plain or with unexpanded variables, as stored); anything else reads as none.
std::optional<std::u16string> ReadText(const RegistryKey& key, std::u16string_view name);

}  // namespace platform
