#pragma once
// Values of one registry key changed by a test and put back when it ends, of the user's registry
// unless another root is given. Such keys are read by every program of the Wine prefix, so the
// tests that use this hold the desktop lock.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The values of one key as they were, put back (or removed again) when the test ends; a key that
// did not exist is removed with all that was made below it.
class KeptValues {
  public:
    KeptValues(std::u16string parent, std::u16string key, std::vector<std::u16string> names,
               HKEY root = HKEY_CURRENT_USER)
        : root_(root), parent_(std::move(parent)), key_(std::move(key)) {
        HKEY existing = nullptr;
        created_ = ::RegOpenKeyExW(root_, Wide(Path()), 0, KEY_READ, &existing) !=
                   ERROR_SUCCESS;
        if (!created_) ::RegCloseKey(existing);
        ::RegCreateKeyExW(root_, Wide(Path()), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &handle_, nullptr);
        for (auto& name : names) {
            Saved saved{std::move(name), 0, {}, false};
            DWORD bytes = 0;
            if (::RegQueryValueExW(handle_, Wide(saved.name), nullptr, &saved.type, nullptr,
                                   &bytes) == ERROR_SUCCESS) {
                saved.data.resize(bytes);
                saved.present = ::RegQueryValueExW(handle_, Wide(saved.name), nullptr, &saved.type,
                                                   saved.data.data(), &bytes) == ERROR_SUCCESS;
            }
            saved_.push_back(std::move(saved));
        }
    }
    ~KeptValues() {
        for (const Saved& saved : saved_) {
            if (saved.present) {
                ::RegSetValueExW(handle_, Wide(saved.name), 0, saved.type, saved.data.data(),
                                 static_cast<DWORD>(saved.data.size()));
            } else {
                ::RegDeleteValueW(handle_, Wide(saved.name));
            }
        }
        ::RegCloseKey(handle_);
        if (created_) ::RegDeleteTreeW(root_, Wide(Path()));
    }
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;

    void SetText(const std::u16string& name, const std::u16string& value, DWORD type = REG_SZ) {
        ASSERT_EQ(::RegSetValueExW(handle_, Wide(name), 0, type,
                                   reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
    }
    void SetDword(const std::u16string& name, DWORD value) {
        ASSERT_EQ(::RegSetValueExW(handle_, Wide(name), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
    }
    void Remove(const std::u16string& name) { ::RegDeleteValueW(handle_, Wide(name)); }
    std::u16string Path() const { return parent_ + key_; }

  private:
    static const wchar_t* Wide(const std::u16string& text) {
        return reinterpret_cast<const wchar_t*>(text.c_str());
    }
    struct Saved {
        std::u16string name;
        DWORD type;
        std::vector<BYTE> data;
        bool present;
    };
    HKEY root_;
    std::u16string parent_, key_;
    bool created_ = false;
    HKEY handle_ = nullptr;
    std::vector<Saved> saved_;
};

// The user's number format (HKCU\Control Panel\International), all of whose values a test may
// change.
inline const std::vector<std::u16string> kNumberValues = {u"iNegNumber",   u"sGrouping",
                                                          u"sNegativeSign", u"sPositiveSign",
                                                          u"sThousand",    u"sDecimal"};

inline KeptValues KeepInternational() {
    return KeptValues(u"Control Panel\\", u"International", kNumberValues);
}
