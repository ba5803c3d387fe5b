/*
 * Opens registry keys below a common base path and reads numbers and texts from them. OpenKey
 * hands back a RegistryKey that owns the system's handle and closes it when destroyed or assigned
 * over. The readers take such a key and give no value for a closed key, a missing value, a wrong
 * type or a lack of memory, so callers cannot tell these apart.
 */
#include "platform/registry.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

HKEY RootKey(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

REGSAM Rights(RegistryAccess access) {
    return access == RegistryAccess::ReadWrite ? KEY_READ | KEY_WRITE : KEY_QUERY_VALUE;
}

HKEY KeyOf(const RegistryKey& key) {
    return static_cast<HKEY>(key.Native());
}

}  // namespace

RegistryKey::~RegistryKey() {
    if (native_ != nullptr) ::RegCloseKey(static_cast<HKEY>(native_));
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    // Without this test, moving a key onto itself would close the handle it goes on holding.
    if (this != &other) {
        if (native_ != nullptr) ::RegCloseKey(static_cast<HKEY>(native_));
        native_ = other.native_;
        other.native_ = nullptr;
    }
    return *this;
}

RegistryKey OpenKey(RegistryRoot root, std::u16string_view path, RegistryAccess access) try {
    const std::u16string full = RegistryBase() + std::u16string(path);
    HKEY key = nullptr;
    // Creates the key when it is missing, even for read access; an existing key is just opened.
    if (::RegCreateKeyExW(RootKey(root), Wide(full), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          Rights(access), nullptr, &key, nullptr) != ERROR_SUCCESS)
        return RegistryKey();
    return RegistryKey(key);
} catch (...) {
    return RegistryKey();
}

std::optional<uint32_t> ReadDword(const RegistryKey& key, std::u16string_view name) try {
    if (!key.IsOpen()) return std::nullopt;
    DWORD type = 0;
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    // A longer value (a QWORD, say) does not fit and fails; a shorter one is not a number.
    if (::RegQueryValueExW(KeyOf(key), Wide(std::u16string(name)), nullptr, &type,
                           reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || bytes != sizeof(value))
        return std::nullopt;
    return value;
} catch (...) {
    return std::nullopt;
}

std::optional<std::u16string> ReadText(const RegistryKey& key, std::u16string_view name) try {
    if (!key.IsOpen()) return std::nullopt;
    const std::u16string valueName(name);
    DWORD type = 0;
    DWORD bytes = 0;
    LONG result = ::RegQueryValueExW(KeyOf(key), Wide(valueName), nullptr, &type, nullptr, &bytes);
    std::vector<wchar_t> text;
    // The value may grow between asking its size and reading it.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        // Text with environment variables is accepted too, but returned unexpanded.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        // One spare character beyond the reported size: 10 bytes give 6 characters, so 12 bytes
        // are offered. If the value has outgrown even that, the call reports the new size in bytes
        // and the loop tries again.
        text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        result = ::RegQueryValueExW(KeyOf(key), Wide(valueName), nullptr, &type,
                                    reinterpret_cast<BYTE*>(text.data()), &bytes);
        if (result == ERROR_SUCCESS) {
            // The value may have been replaced by another type since the size was asked.
            if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
            // A stored text need not end in a terminator, or may hold several.
            size_t length = bytes / sizeof(wchar_t);
            // Cuts at the first terminator, since lowering length also ends the loop: six stored
            // characters "ab", null, "cd", null give "ab".
            for (size_t at = 0; at < length; ++at) {
                if (text[at] == L'\0') length = at;
            }
            return FromWide(text.data(), length);
        }
    }
    return std::nullopt;
} catch (...) {
    return std::nullopt;
}

}  // namespace platform
