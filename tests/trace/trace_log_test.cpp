/*
 * Checks the exact text the trace and error logs receive, then follows a file record through open,
 * write, read and close. The log tests write into pipes and read back what arrived, so
 * indentation, names and line ends all count. The indentation lives outside the fixture and
 * carries over from call to call, so an entry needs its exit before the test ends.
 */
#include "trace/trace_log.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "support/log_pipe.h"
#include "trace/file_record.h"

namespace {

class TraceLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // Indentation left by an earlier test would shift the expected lines, so a failure here
        // keeps the test body from running.
        ASSERT_TRUE(TraceIndentation().IsEmpty()) << "a previous test left lines open";
    }
    LogPipe trace_;
    LogPipe errors_;
    // The error log comes first, the trace log second. Members are initialised in declaration
    // order, so the pipes must stay above this.
    LogHandles logs_{errors_.WriteEnd(), trace_.WriteEnd()};
};

TEST_F(TraceLog, EntryAndExitLinesShareTheirIndentationAndIndentWhatLiesBetween) {
    TraceEntry(logs_, u"clEncoder::BeginConversion");
    // False keeps the line open: only the first piece is indented and only the last ends the line,
    // so three calls give one line.
    Trace(u"Converting to '", logs_, nullptr, false);
    Trace(u"a.mp3", logs_, nullptr, false);
    Trace(u"'", logs_, nullptr, true);
    TraceEntry(logs_, u"Inner");
    Trace(u"deep", logs_);
    // The exit drops two spaces before it writes, from four to two here, which puts it level with
    // its entry.
    TraceExit(logs_, u"Inner");
    TraceExit(logs_, u"clEncoder::BeginConversion");
    EXPECT_EQ(trace_.Text(),
              u"->->  [clEncoder::BeginConversion]\r\n"
              u"  Converting to 'a.mp3'\r\n"
              u"  ->->  [Inner]\r\n"
              u"    deep\r\n"
              u"  <-<-  [Inner]\r\n"
              u"<-<-  [clEncoder::BeginConversion]\r\n");
    EXPECT_EQ(errors_.Text(), u"");
}

TEST_F(TraceLog, LinesAreUtf16LittleEndianWithCrLf) {
    Trace(u"A\u00E9", logs_);
    // The length is explicit because the literal holds zero bytes: four UTF-16 units make 8 bytes,
    // with no byte order mark.
    EXPECT_EQ(trace_.Bytes(), std::string("A\0\xE9\0\r\0\n\0", 8));
}

TEST_F(TraceLog, ErrorLinesGoToBothLogsWithoutIndentationInTheErrorLog) {
    TraceEntry(logs_, u"clEncoder::BeginConversion");
    ReportError(u"Error unable to encode.", logs_, u"clEncoder::BeginConversion");
    ReportError(u"No name", logs_);
    TraceExit(logs_, u"clEncoder::BeginConversion");
    EXPECT_EQ(trace_.Text(),
              u"->->  [clEncoder::BeginConversion]\r\n"
              u"*** Error: Error unable to encode.  [clEncoder::BeginConversion]\r\n"
              u"*** Error: No name\r\n"
              u"<-<-  [clEncoder::BeginConversion]\r\n");
    EXPECT_EQ(errors_.Text(),
              u"Error unable to encode.  [clEncoder::BeginConversion]\r\nNo name\r\n");
}

TEST_F(TraceLog, AFragmentFollowedByALeadingTextUsesTheLeadingText) {
    TraceEntry(logs_, u"Op");
    Trace(u"part", logs_, nullptr, false);
    // On an open line the leading text lands between the pieces. It counts for this call alone:
    // the next line is indented as usual.
    Trace(u"rest", logs_, u"Name", true, u">>");
    Trace(u"next", logs_);
    TraceExit(logs_, u"Op");
    EXPECT_EQ(trace_.Text(), u"->->  [Op]\r\n  part>>rest  [Name]\r\n  next\r\n<-<-  [Op]\r\n");
}

TEST_F(TraceLog, DisabledLogsStillMoveTheIndentation) {
    for (uint64_t none : {uint64_t{0}, ~uint64_t{0}}) {
        const LogHandles off{none, none};
        TraceEntry(off, u"Op");
        EXPECT_EQ(TraceIndentation().View(), u"  ");
        ReportError(u"ignored", off, u"Op");
        TraceExit(off, u"Op");
        EXPECT_TRUE(TraceIndentation().IsEmpty());
    }
}

TEST_F(TraceLog, ExitLinesNeverUnderflowAndKeyMarkersDoNotIndent) {
    TraceExit(logs_, u"Op");
    EXPECT_TRUE(TraceIndentation().IsEmpty());
    Trace(u"Extension", logs_, u"clEncoder::Get");
    EXPECT_TRUE(TraceIndentation().IsEmpty());
    // Plain Trace indents too when its text begins with the entry marker; the bare exit marker
    // below takes that back before its own line is written.
    Trace(u"->->Key", logs_, u"clEncoder::Set");
    EXPECT_EQ(TraceIndentation().View(), u"  ");
    Trace(u"<-<-", logs_);
    EXPECT_EQ(
        trace_.Text(),
        u"<-<-  [Op]\r\nExtension  [clEncoder::Get]\r\n->->Key  [clEncoder::Set]\r\n<-<-\r\n");
}

TEST_F(TraceLog, ClosedOrInvalidDescriptorsFailSilently) {
    const LogHandles bogus{987654, 987655};
    Trace(u"to nowhere", bogus);
    ReportError(u"to nowhere", bogus);
    // A log pipe whose reader has gone must not raise SIGPIPE in the process.
    errors_.CloseRead();
    trace_.CloseRead();
    ReportError(u"reader gone", logs_);
#ifdef SIGPIPE
    sigset_t pending;
    sigpending(&pending);
    // With the default action an unblocked SIGPIPE would have ended the process at the write; this
    // catches one that was blocked and left pending.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
#endif
    LogPipe fresh;
    Trace(u"still writing", LogHandles{0, fresh.WriteEnd()});
    EXPECT_EQ(fresh.Text(), u"still writing\r\n");
}

TEST(FileRecord, WriteReadAndCloseThroughTheRecord) {
    const std::string path = ::testing::TempDir() + "file_record_test.bin";
    FileRecord out;
    out.path = WideString::FromNarrow(path.c_str());
    FileOpen(out, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
    ASSERT_TRUE(platform::IsValidHandle(out.handle));
    EXPECT_TRUE(FileWrite(out, "hello", 5));
    // Null data is accepted only with a length of zero.
    EXPECT_TRUE(FileWrite(out, nullptr, 0));
    EXPECT_FALSE(FileWrite(out, nullptr, 1));
    FileClose(out);
    EXPECT_EQ(out.handle, platform::kInvalidHandle);
    EXPECT_FALSE(FileWrite(out, "x", 1));

    FileRecord in;
    in.path = out.path;
    FileOpen(in, platform::FileAccess::Read, platform::FileDisposition::OpenExisting);
    char buffer[16] = {};
    bool error = false;
    EXPECT_EQ(FileRead(in, buffer, sizeof buffer, error), 5);  // a short read at the end is fine
    EXPECT_FALSE(error);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    FileClose(in);
    // The flag was false until now, so this shows that reading a closed record sets it.
    EXPECT_EQ(FileRead(in, buffer, 1, error), 0);
    EXPECT_TRUE(error);
}

TEST(FileRecord, MissingFoldersAndEmptyPathsLeaveTheHandleInvalid) {
    FileRecord record;
    record.path = u"/nonexistent-folder/x.mp3";
    FileOpen(record, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
    EXPECT_EQ(record.handle, platform::kInvalidHandle);
    record.path = u"";
    FileOpen(record, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
    EXPECT_EQ(record.handle, platform::kInvalidHandle);
}

}  // namespace
