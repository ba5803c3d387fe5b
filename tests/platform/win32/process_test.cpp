/*
 * Starts the probe program and checks what Windows really handed it: command line, priority,
 * handles and exit code. RunProbe covers the cases that run to their end, with one pipe for the
 * probe's output and one for its input. The tests on handles, termination and release start the
 * probe in a waiting mode instead, so that it is still alive when they look at it.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/pipe.h"

namespace platform {
namespace {

// The probe is built beside the test program.
std::u16string ProbePath() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::u16string path(reinterpret_cast<const char16_t*>(self), length);
    // Keeps the folder with its trailing backslash, so `C:\t\tests.exe` gives
    // `C:\t\child_probe.exe`.
    return path.substr(0, path.find_last_of(u'\\') + 1) + u"child_probe.exe";
}

const std::u16string kProbe = ProbePath();

struct ProbeRun {
    std::string output;
    ProcessEnd end;
};

// What the probe wrote, started with commandLine; with feedLine it is sent one line of input.
ProbeRun RunProbe(const std::u16string& commandLine, const std::u16string& outputName = u"",
                  ProcessPriority priority = ProcessPriority::Normal, bool feedLine = false) {
    NativeHandle outRead = kInvalidHandle, outWrite = kInvalidHandle;
    NativeHandle inRead = kInvalidHandle, inWrite = kInvalidHandle;
    EXPECT_TRUE(CreatePipe(outRead, outWrite).Ok());
    EXPECT_TRUE(CreatePipe(inRead, inWrite).Ok());
    // The write end of the input stays open until the function returns; closing it earlier would
    // end the probe's wait for a line before the priority is set.
    OwnedHandle reader(outRead), writer(inWrite);
    ChildProcess child;
    const Status started =
        child.Start({kProbe, commandLine, outputName, inRead, outWrite, kInvalidHandle});
    // The child's ends are closed in the parent, or the read loop below would never see the end of
    // the output.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    EXPECT_TRUE(started.Ok()) << started.code;
    // The probe reports its priority only after it has read a line, so the priority has to be set
    // before the line is sent.
    child.SetPriority(priority);
    if (feedLine) {
        EXPECT_TRUE(WriteHandle(writer.Get(), "\n", 1));
    }
    ProbeRun run;
    char chunk[256];
    for (int64_t got; (got = ReadHandle(reader.Get(), chunk, sizeof chunk)) > 0;)
        run.output.append(chunk, static_cast<size_t>(got));
    // Waiting comes after reading to the end: a child blocked on a full pipe could not exit.
    EXPECT_TRUE(child.WaitForExit(10000));
    run.end = child.End();
    return run;
}

// The probe writes its command line as raw UTF-16, two bytes a unit, without a terminator.
std::u16string AsText(const std::string& bytes) {
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The text is the interface: the system receives the quoted program, a space and the text as it
// stands, whatever quotes, backslashes or characters the output name holds.
TEST(Win32ChildProcess, CommandLineIsTheQuotedProgramASpaceAndTheTextVerbatim) {
    const std::u16string cases[][2] = {
        {u"-b 128 - \"x \" y\"", u"x \" y"},
        {u"  -V2   \"-\\\"q\\\"\" - \"C:\\mp3 files\\\u00e9t\u00e9 \u266b.mp3\"",
         u"C:\\mp3 files\\\u00e9t\u00e9 \u266b.mp3"},
        {u"no name", u""},
    };
    for (const auto& c : cases) {
        const ProbeRun run = RunProbe(c[0], c[1]);
        EXPECT_EQ(AsText(run.output), u"\"" + kProbe + u"\" " + c[0]);
        EXPECT_EQ(run.end.kind, ProcessEnd::Kind::Exited);
        // The probe returns 7 after writing its command line, which tells this path from its other
        // modes.
        EXPECT_EQ(run.end.code, 7);
    }
}

TEST(Win32ChildProcess, StartFailuresStartNothingAndSayWhy) {
    ChildProcess child;
    // The text ends with "other" in quotes while the output name is given as name, so the start is
    // refused before any process exists.
    const Status mismatch = child.Start({kProbe, u"x - \"other\"", u"name"});
    EXPECT_FALSE(mismatch.Ok());
    EXPECT_EQ(mismatch.code, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(child.Id(), 0);
    const Status missing = child.Start({u"C:\\nonexistent\\lame.exe", u"", u""});
    EXPECT_EQ(missing.code, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(missing.message.empty());
    // System error texts usually end with a line break, which must not be left in the message.
    EXPECT_EQ(missing.message.find(u'\n'), std::u16string::npos);
    EXPECT_FALSE(child.IsRunning());
}

// Only the three standard handles reach the child: a pipe end of the parent's that the child
// held would keep that pipe open after the parent closed it.
TEST(Win32ChildProcess, InheritsNoHandleOfTheParent) {
    NativeHandle readEnd = kInvalidHandle, writeEnd = kInvalidHandle;
    ASSERT_TRUE(CreatePipe(readEnd, writeEnd).Ok());
    OwnedHandle reader(readEnd), writer(writeEnd);
    ChildProcess child;
    ASSERT_TRUE(child.Start({kProbe, u"wait", u""}).Ok());
    // This was the parent's last write end. Had the child inherited a copy, the pipe would stay
    // open and the wait below would time out.
    writer.Reset();
    bool existed = false;
    // The event is never set; the wait only needs one to watch.
    const auto stop = NativeEvent::Create(u"", existed);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(WaitReadableOrStop(reader.Get(), *stop, 5000), PipeWait::Readable);
    char c = 0;
    // Zero bytes mean the end of the pipe, not data. The child is still running at this point, so
    // its exit cannot have closed the pipe.
    EXPECT_EQ(ReadHandle(reader.Get(), &c, 1), 0);
    EXPECT_TRUE(child.IsRunning());
    child.Terminate();
}

TEST(Win32ChildProcess, PriorityTextGivesTheClassAndThePrimaryThreadPriority) {
    // Low and High leave the process class at normal and move only the thread's priority; Idle
    // changes both.
    struct Case {
        ProcessPriority priority;
        std::string seen;  // class, then thread priority
    } cases[] = {
        {ProcessPriority::Normal, std::to_string(NORMAL_PRIORITY_CLASS) + " 0"},
        {ProcessPriority::Low, std::to_string(NORMAL_PRIORITY_CLASS) + " -1"},
        {ProcessPriority::Idle, std::to_string(IDLE_PRIORITY_CLASS) + " -15"},
        {ProcessPriority::High, std::to_string(NORMAL_PRIORITY_CLASS) + " 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunProbe(u"priority", u"", c.priority, true).output, c.seen);
}

// A child that started one of its own is ended with it, and a released one runs on.
TEST(Win32ChildProcess, TerminateEndsTheWholeTreeAndReleaseEndsNothing) {
    NativeHandle outRead = kInvalidHandle, outWrite = kInvalidHandle;
    ASSERT_TRUE(CreatePipe(outRead, outWrite).Ok());
    OwnedHandle reader(outRead);
    ChildProcess child;
    ASSERT_TRUE(child.Start({kProbe, u"grandchild", u"", kInvalidHandle, outWrite}).Ok());
    CloseHandle(outWrite);
    std::string line;
    char c = 0;
    while (ReadHandle(reader.Get(), &c, 1) == 1 && c != '\n') line += c;
    // Opened before Terminate, while the grandchild still runs: the handle keeps its process
    // object, so its end can be waited for afterwards.
    const HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(line));
    ASSERT_NE(grandchild, nullptr);
    const uint32_t started = TickCount();
    child.Terminate();
    EXPECT_FALSE(child.IsRunning());
    // The grandchild sleeps without limit, so it ends here only if it is ended along with its
    // parent.
    EXPECT_EQ(::WaitForSingleObject(grandchild, 10000), WAIT_OBJECT_0);
    EXPECT_LT(TickCount() - started, 10000u);
    ::CloseHandle(grandchild);

    ChildProcess released;
    ASSERT_TRUE(released.Start({kProbe, u"wait", u""}).Ok());
    // A handle of the test's own, to watch the process after Release and to end it during cleanup.
    const HANDLE runner = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, released.Id());
    ASSERT_NE(runner, nullptr);
    released.Release();
    // The timeout is the expected result: the process is still running 200 ms after the release.
    EXPECT_EQ(::WaitForSingleObject(runner, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    ::TerminateProcess(runner, 0);
    ::CloseHandle(runner);
}

}  // namespace
}  // namespace platform
