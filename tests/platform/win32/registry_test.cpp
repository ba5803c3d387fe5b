/*
 * Writes values with the plain Windows calls into a scratch key and reads them back through the
 * platform's registry functions, so that storing and reading do not share code. The tests cover
 * which types and sizes count as a number or a text, and how the base text changes where OpenKey
 * opens and creates keys. ScratchKey cleans up at the end of each test, even when an assertion
 * leaves it early.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::OpenKey;
using platform::ReadDword;
using platform::ReadText;
using platform::RegistryAccess;
using platform::RegistryRoot;

const std::u16string kTestRoot = u"Software\\mp3lame-plugin tests\\";

// Both character types have 16 bits on Windows. The pointer is good only as long as text lives and
// is not changed.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// A key of this test's own under HKCU, removed with everything in it when the test ends.
class ScratchKey {
  public:
    // The process id in the name keeps test programs that run at the same time apart.
    ScratchKey() : path_(kTestRoot + u"registry " + Number(::GetCurrentProcessId())) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(path_), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key_, nullptr);
    }
    ~ScratchKey() {
        ::RegCloseKey(key_);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, Wide(path_));
        // The base is shared by the whole process, so one set during a test must not reach the
        // next.
        platform::SetRegistryBase(u"");
    }
    // size counts bytes, not characters, and is stored as given; that lets a test write texts
    // without a terminator or with more than one.
    void Set(const wchar_t* name, DWORD type, const void* bytes, DWORD size) {
        ASSERT_EQ(::RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(bytes), size),
                  ERROR_SUCCESS);
    }
    const std::u16string& Path() const { return path_; }

    static std::u16string Number(uint32_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }

  private:
    std::u16string path_;
    HKEY key_ = nullptr;
};

// Opens without creating and uses the path as it stands, without the base, so it shows where a key
// really is.
bool KeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(path), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

TEST(Registry, ADwordCountsOnlyAsFourBytesOfTheDwordType) {
    ScratchKey scratch;
    // Four different bytes, so that a wrong byte order would show.
    const DWORD dword = 0x01020304;
    const uint64_t qword = 7;
    const uint8_t three[3] = {1, 0, 0};
    const wchar_t text[] = L"1";
    scratch.Set(L"dword", REG_DWORD, &dword, sizeof(dword));
    scratch.Set(L"qword", REG_QWORD, &qword, sizeof(qword));
    scratch.Set(L"binary", REG_BINARY, three, sizeof(three));
    // The right size with the wrong type: the type has to match too.
    scratch.Set(L"four binary bytes", REG_BINARY, &dword, sizeof(dword));
    scratch.Set(L"text", REG_SZ, text, sizeof(text));
    const platform::RegistryKey key =
        OpenKey(RegistryRoot::CurrentUser, scratch.Path(), RegistryAccess::Query);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_EQ(ReadDword(key, u"dword"), 0x01020304u);
    // Value names in the registry are not case-sensitive.
    EXPECT_EQ(ReadDword(key, u"DWORD"), 0x01020304u);
    EXPECT_EQ(ReadDword(key, u"qword"), std::nullopt);
    EXPECT_EQ(ReadDword(key, u"binary"), std::nullopt);
    EXPECT_EQ(ReadDword(key, u"four binary bytes"), std::nullopt);
    EXPECT_EQ(ReadDword(key, u"text"), std::nullopt);
    EXPECT_EQ(ReadDword(key, u"missing"), std::nullopt);
    // A key that was never opened reads as a missing value.
    EXPECT_EQ(ReadDword(platform::RegistryKey(), u"dword"), std::nullopt);
}

TEST(Registry, TextsArePlainOrExpandableStringsAsStored) {
    ScratchKey scratch;
    const wchar_t plain[] = L"44,1 \u00e4\u20ac";
    const wchar_t expandable[] = L"%TEMP%\\x";
    // Four bytes without a terminator; the reader has to end the text by itself.
    const wchar_t unterminated[] = {L'a', L'b'};
    // Stored under REG_SZ with its full size, this holds a zero after "first", and reading stops
    // there.
    const wchar_t twoTexts[] = L"first\0second";
    const DWORD number = 5;
    scratch.Set(L"plain", REG_SZ, plain, sizeof(plain));
    scratch.Set(L"expandable", REG_EXPAND_SZ, expandable, sizeof(expandable));
    scratch.Set(L"unterminated", REG_SZ, unterminated, sizeof(unterminated));
    scratch.Set(L"two texts", REG_SZ, twoTexts, sizeof(twoTexts));
    scratch.Set(L"empty", REG_SZ, L"", sizeof(wchar_t));
    scratch.Set(L"number", REG_DWORD, &number, sizeof(number));
    scratch.Set(L"list", REG_MULTI_SZ, twoTexts, sizeof(twoTexts) + sizeof(wchar_t));
    // With its terminator this takes 70001 * 2 = 140002 bytes, so a reader with a fixed 64 KB
    // buffer would fail.
    const std::u16string long_(70000, u'L');
    scratch.Set(L"long", REG_SZ, long_.c_str(), static_cast<DWORD>((long_.size() + 1) * 2));
    const platform::RegistryKey key =
        OpenKey(RegistryRoot::CurrentUser, scratch.Path(), RegistryAccess::Query);
    EXPECT_EQ(ReadText(key, u"plain"), u"44,1 \u00e4\u20ac");
    // The variable is not expanded; the text comes back as it was stored.
    EXPECT_EQ(ReadText(key, u"expandable"), u"%TEMP%\\x");
    EXPECT_EQ(ReadText(key, u"unterminated"), u"ab");
    EXPECT_EQ(ReadText(key, u"two texts"), u"first");
    EXPECT_EQ(ReadText(key, u"empty"), u"");
    EXPECT_EQ(ReadText(key, u"long"), long_);
    EXPECT_EQ(ReadText(key, u"number"), std::nullopt);
    EXPECT_EQ(ReadText(key, u"list"), std::nullopt);
    EXPECT_EQ(ReadText(key, u"missing"), std::nullopt);
}

TEST(Registry, OpenKeyCreatesTheKeyUnderTheBaseText) {
    ScratchKey scratch;
    // The base is put before the path as plain text, so it has to bring its own trailing
    // backslash.
    const std::u16string base = scratch.Path() + u"\\base\\";
    // The key must be absent first, or finding it later would not show that OpenKey created it.
    ASSERT_FALSE(KeyExists(base + u"Sub\\Key"));
    platform::SetRegistryBase(base);
    EXPECT_EQ(platform::RegistryBase(), base);
    {
        // Query access is enough to create the key, along with the missing keys above it.
        const platform::RegistryKey key =
            OpenKey(RegistryRoot::CurrentUser, u"Sub\\Key", RegistryAccess::Query);
        EXPECT_TRUE(key.IsOpen());
    }
    EXPECT_TRUE(KeyExists(base + u"Sub\\Key"));
    EXPECT_FALSE(KeyExists(u"Sub\\Key"));

    // Keys move and close once.
    platform::RegistryKey first =
        OpenKey(RegistryRoot::CurrentUser, u"Sub", RegistryAccess::ReadWrite);
    platform::RegistryKey second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    // Assigning to a key that is already open replaces it with the new one.
    second = OpenKey(RegistryRoot::CurrentUser, u"Sub\\Key", RegistryAccess::Query);
    EXPECT_TRUE(second.IsOpen());

    // A path the registry refuses gives none.
    platform::SetRegistryBase(u"");
    EXPECT_FALSE(OpenKey(RegistryRoot::CurrentUser, u"\\", RegistryAccess::Query).IsOpen());
    // A key name may have at most 255 characters, so 300 are refused.
    EXPECT_FALSE(OpenKey(RegistryRoot::LocalMachine, std::u16string(300, u'k'),
                         RegistryAccess::Query).IsOpen());
}

}  // namespace
