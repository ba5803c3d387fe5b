/*
 * Checks that POSIX paths pass through unshortened and that UTF-16 names and their native bytes
 * convert without loss, even for names that are not valid Unicode. The last test proves it on real
 * files.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file.h"
#include "platform/posix/native_text.h"

namespace platform {
namespace {

TEST(Paths, NeedNoLongOrShortForms) {
    // At 301 units this exceeds the limit of 260 passed below, yet it must come back unchanged.
    const std::u16string longPath = u"/" + std::u16string(300, u'a');
    EXPECT_EQ(LongPath(longPath, 260), longPath);
    EXPECT_EQ(ShortPath(u"/does/not/exist.mp3"), u"/does/not/exist.mp3");
}

TEST(NativeText, KeepsEveryUnitAndEveryByte) {
    struct Case {
        std::u16string text;
        std::string bytes;
        bool readsBack;  // a lone surrogate's bytes are not UTF-8, so they read back escaped
    } cases[] = {
        {u"plain -x.mp3", "plain -x.mp3", true},
        {u"\u00e9\u20ac\U0001F3B5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true},
        {std::u16string(1, char16_t(0xD800)) + u"a",
         "\xED\xA0\x80"
         "a",
         false},
        {u"a" + std::u16string(1, char16_t(0xDFFF)), "a\xED\xBF\xBF", false},
        // Bytes of a name that is not UTF-8 come back as they were.
        {std::u16string(1, char16_t(0xDCE9)) + u"t\u00e9", "\xE9t\xC3\xA9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeText(c.text), c.bytes);
        // Bytes must survive the trip through text in every row, even where the text itself does
        // not. A byte that is not UTF-8 travels as a lone surrogate: 0xE9 as 0xDCE9.
        EXPECT_EQ(NativeText(TextFromNative(c.bytes)), c.bytes);
        if (c.readsBack) {
            EXPECT_EQ(TextFromNative(c.bytes), c.text);
        }
    }
}

// Names that differ only in a lone surrogate are different files, not one file named U+FFFD.
TEST(Paths, LoneSurrogatesNameTheirOwnFiles) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "paths_test_surrogates";
    // Files left by an earlier run would upset the count at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::u16string base = TextFromNative(folder.string() + "/x");
    const char16_t units[] = {0xD800, 0xDBFF, 0xDC00};
    for (const char16_t unit : units) {
        const NativeHandle file =
            OpenFile(base + unit, FileAccess::Write, FileDisposition::CreateAlways);
        ASSERT_TRUE(IsValidHandle(file));
        const char16_t content = unit;
        EXPECT_TRUE(WriteHandle(file, &content, sizeof content));
        CloseHandle(file);
    }
    // Reading waits until all files are written. If two names fell together, the later file would
    // have replaced the earlier one, and the wrong unit would be read back here.
    for (const char16_t unit : units) {
        const NativeHandle file =
            OpenFile(base + unit, FileAccess::Read, FileDisposition::OpenExisting);
        ASSERT_TRUE(IsValidHandle(file));
        char16_t content = 0;
        EXPECT_EQ(ReadHandle(file, &content, sizeof content), int64_t{sizeof content});
        EXPECT_EQ(content, unit);
        CloseHandle(file);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform
