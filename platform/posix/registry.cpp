#include "platform/registry.h"

namespace platform {

// There is no registry here: no key ever opens, so every caller takes its defaults.

RegistryKey::~RegistryKey() = default;

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    native_ = other.native_;
    other.native_ = nullptr;
    return *this;
}

RegistryKey OpenKey(RegistryRoot, std::u16string_view, RegistryAccess) {
    return RegistryKey();
}

std::optional<uint32_t> ReadDword(const RegistryKey&, std::u16string_view) {
    return std::nullopt;
}

std::optional<std::u16string> ReadText(const RegistryKey&, std::u16string_view) {
    return std::nullopt;
}

}  // namespace platform
