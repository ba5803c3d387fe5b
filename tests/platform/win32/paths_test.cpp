/*
 * Checks the Windows path helpers and the reading of handle values from 64-bit words. Long and
 * short paths are compared as text, and a short path is also used to open a real file written
 * under its long name.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file.h"

namespace platform {
namespace {

TEST(Win32Paths, LongPathPrefixesLongLocalPathsOnly) {
    // The local path has 3 + 297 = 300 characters and the network path 305, so both exceed the
    // limit of 260 and only their kind decides about the prefix.
    const std::u16string local = u"C:\\" + std::u16string(297, u'a');
    const std::u16string network = u"\\\\server\\share\\" + std::u16string(290, u'a');
    EXPECT_EQ(LongPath(local, 260), u"\\\\?\\" + local);
    // The limit itself already counts as long: 259 characters stay as they are, 260 get the
    // prefix.
    EXPECT_EQ(LongPath(local.substr(0, 259), 260), local.substr(0, 259));
    EXPECT_EQ(LongPath(local.substr(0, 260), 260), u"\\\\?\\" + local.substr(0, 260));
    EXPECT_EQ(LongPath(network, 260), network);
    EXPECT_EQ(PathSeparator(), u'\\');
}

// A program with a narrow entry point is handed a name it can open: no character outside ASCII,
// no space, the same file.
TEST(Win32Paths, ShortPathOfAnExistingNonAsciiNameOpensTheSameFile) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::u16string folder =
        std::u16string(reinterpret_cast<const char16_t*>(temp)) + u"sp d\u00e9j\u00e0 \u266b";
    ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()), nullptr);
    const std::u16string file = folder + u"\\\u00e9t\u00e9 long name.mp3";
    const NativeHandle written = OpenFile(file, FileAccess::Write, FileDisposition::CreateAlways);
    ASSERT_TRUE(IsValidHandle(written));
    EXPECT_TRUE(WriteHandle(written, "abc", 3));
    CloseHandle(written);

    const std::u16string shortName = ShortPath(file);
    for (const char16_t c : shortName) EXPECT_TRUE(c > u' ' && c < 0x80) << int(c);
    const NativeHandle read = OpenFile(shortName, FileAccess::Read, FileDisposition::OpenExisting);
    ASSERT_TRUE(IsValidHandle(read));
    // Zeroed and longer than the three bytes read, so the text is terminated for the comparison
    // below.
    char back[8] = {};
    EXPECT_EQ(ReadHandle(read, back, sizeof back), 3);
    EXPECT_EQ(std::string(back), "abc");
    CloseHandle(read);
    // A path that does not exist comes back unchanged.
    EXPECT_EQ(ShortPath(u"C:\\does not\\exist.mp3"), u"C:\\does not\\exist.mp3");
    ::DeleteFileW(reinterpret_cast<const wchar_t*>(file.c_str()));
    ::RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
}

TEST(Win32Handles, LogWordNamesAHandleOnlyAsASignExtendedValue) {
    EXPECT_EQ(HandleFromLogWord(0), kInvalidHandle);
    EXPECT_EQ(HandleFromLogWord(~uint64_t{0}), kInvalidHandle);
    EXPECT_EQ(HandleFromLogWord(0xFFFFFFFFu), kInvalidHandle);
    // The upper half is neither all zeros nor all ones, so this is no sign-extended 32-bit value.
    EXPECT_EQ(HandleFromLogWord(0x1234'0000'0000u), kInvalidHandle);
    EXPECT_EQ(HandleFromLogWord(0x2C), 0x2C);
}

}  // namespace
}  // namespace platform
