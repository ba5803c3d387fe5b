/*
 * Checks how a single command line is split into arguments, including quotes, backslashes, tabs
 * and empty arguments.
 */
#include "platform/posix/command_line_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/native_text.h"

namespace platform {
namespace {

TEST(CommandLineSplit, FollowsTheWindowsRuntimeRules) {
    using Args = std::vector<std::string>;
    // Backslashes are special only before a quote: three of them and a quote give one backslash
    // and a literal quote. An unclosed quote runs to the end.
    struct SplitCase {
        const char16_t* text;
        Args expected;
    } cases[] = {
        {u"\"a b c\" d e", {"a b c", "d", "e"}},
        {u"\"ab\\\"c\" \"\\\\\" d", {"ab\"c", "\\", "d"}},
        {u"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
        {u"a\\\\\\\"b c d", {"a\\\"b", "c", "d"}},
        {u"a\\\\\\\\\"b c\" d e", {"a\\\\b c", "d", "e"}},
        {u"a\"b\"\" c d", {"ab\"", "c", "d"}},
        {u"  -V  2\t--tt \"\"  ", {"-V", "2", "--tt", ""}},
        {u"--tt \"open", {"--tt", "open"}},
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.expected) << NativeText(c.text);
}

}  // namespace
}  // namespace platform
