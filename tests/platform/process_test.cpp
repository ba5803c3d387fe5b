/*
 * Starts the system's printf through ChildProcess and compares what it prints with the arguments
 * the command line should split into. Output owns the pipe: it starts the child, reads its output
 * to the end, then waits for the exit. A second test covers starts that must fail and leave no
 * process.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "platform/pipe.h"

namespace platform {
namespace {

// What program printed on its standard output, run with the command line and output name.
std::string Output(const std::u16string& program, const std::u16string& commandLine,
                   const std::u16string& outputName) {
    NativeHandle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
    EXPECT_TRUE(CreatePipe(readEnd, writeEnd).Ok());
    OwnedHandle reader(readEnd);
    ChildProcess child;
    const Status started =
        child.Start({program, commandLine, outputName, kInvalidHandle, writeEnd, kInvalidHandle});
    // The parent's copy of the write end has to go before the read loop; while it stayed open, the
    // pipe would never report its end and the loop would hang.
    CloseHandle(writeEnd);
    EXPECT_TRUE(started.Ok()) << started.code;
    std::string text;
    char chunk[256];
    for (int64_t got; (got = ReadHandle(reader.Get(), chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
    EXPECT_TRUE(child.WaitForExit(10000));
    return text;
}

TEST(ChildProcess, GetsTheTextSplitAndTheOutputNameVerbatim) {
    // printf repeats its format for each argument, so `[%s] a "b c"` prints `[a][b c]` and shows
    // where the text was split.
    struct Case {
        std::u16string commandLine;
        std::u16string outputName;
        std::string printed;
    } cases[] = {
        {u"[%s] a \"b c\" - \"x \" y\"", u"x \" y", "[a][b c][-][x \" y]"},
        {u"[%s] \"-\\\"q\\\"\" - \"-a b\\\"", u"-a b\\", "[-\"q\"][-][-a b\\]"},
        {u"[%s] no name", u"", "[no][name]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Output(u"printf", c.commandLine, c.outputName), c.printed);
}

TEST(ChildProcess, TextThatDoesNotEndWithTheOutputNameStartsNothing) {
    ChildProcess child;
    const Status started = child.Start({u"printf", u"x - \"other\"", u"name"});
    EXPECT_FALSE(started.Ok());
    EXPECT_FALSE(started.message.empty());
    EXPECT_EQ(child.Id(), 0);
    // The same object is started again after the refused start.
    const Status missing = child.Start({u"/nonexistent/program", u"", u""});
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.message, u"No such file or directory");
}

}  // namespace
}  // namespace platform
