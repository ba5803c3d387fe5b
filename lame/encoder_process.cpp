#include "lame/encoder_process.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/pipe.h"

namespace {

constexpr char16_t kRunEncoder[] = u"clEncoder::RunEncoder";
// While the pipe has neither data nor an end, the reader sleeps in the kernel; this bound only
// lets it notice the stop flag of a process that never ends.
constexpr uint32_t kIdleWaitMilliseconds = 100;
// After the end of the stream the reader only waits for its stop signal.
constexpr uint32_t kEndedWaitMilliseconds = 5;

}  // namespace

ReaderContext::~ReaderContext() {
    platform::CloseHandle(readHandle);
}

void ReaderLoop(const Event& stopEvent, ReaderContext& context) {
    Pipe pipe;
    Pipe::Wrap(pipe, context.readHandle);
    bool stopSeen = false;
    bool streamEnded = false;
    for (;;) {
        if (stopEvent.IsSignalled()) break;
        if (context.stop.load()) stopSeen = true;
        bool error = false;
        const ByteBuffer& got = pipe.ReadAvailable(error);
        if (got.Used() > 0) {
            LockHold hold(context.lock);
            context.buffer.AppendBytes(got.Data(), got.Used());
        }
        if (stopSeen) break;
        if (got.Used() > 0) continue;
        if (error || streamEnded) {
            stopEvent.Wait(kEndedWaitMilliseconds);
        } else if (stopEvent.WaitReadable(context.readHandle, kIdleWaitMilliseconds)) {
            // Readable with nothing waiting means the writer has gone: the stream has ended.
            streamEnded = platform::BytesWaiting(context.readHandle) == 0;
        }
    }
}

platform::ProcessPriority PriorityFromText(const WideString& priority) {
    if (priority.EqualsIgnoreCase(u"low")) return platform::ProcessPriority::Low;
    if (priority.EqualsIgnoreCase(u"idle")) return platform::ProcessPriority::Idle;
    if (priority.EqualsIgnoreCase(u"high")) return platform::ProcessPriority::High;
    return platform::ProcessPriority::Normal;
}

EncoderProcess::~EncoderProcess() {
    // The process is neither awaited nor ended here: that is the conversion end's job.
    reader_.Destroy();
    standardOutput_.Destroy();
    standardInput_.Destroy();
}

bool EncoderProcess::RunEncoder(const std::string& program,
                                const std::vector<std::string>& arguments, bool memoryOutput,
                                const WideString& priority) {
    if (!standardInput_.Create()) {
        ReportError(u"Error creating StdIn Pipe", logs_, kRunEncoder);
        return false;
    }
    if (memoryOutput && !standardOutput_.Create()) {
        ReportError(u"Error creating StdOut Pipe", logs_, kRunEncoder);
        return false;
    }
    // The child gets the read end of its input and, in memory output, the write end of its
    // output; the parent's copies are closed whether or not the child starts.
    platform::ProcessStart start{
        program, arguments, standardInput_.ReleaseReadEnd(),
        memoryOutput ? standardOutput_.ReleaseWriteEnd() : platform::kInvalidHandle};
    const bool started = process_.Start(start);
    platform::CloseHandle(start.standardInput);
    platform::CloseHandle(start.standardOutput);
    if (!started) return false;
    process_.SetPriority(PriorityFromText(priority));
    return true;
}

bool EncoderProcess::StartReader() {
    auto context = std::make_shared<ReaderContext>();
    context->readHandle = platform::DuplicateHandle(standardOutput_.readSide.handle);
    context_ = context;
    return reader_.Start([context](const Event& stop) { ReaderLoop(stop, *context); },
                         kReaderStopTimeoutMilliseconds);
}

bool EncoderProcess::WriteInput(const void* data, uint64_t count) {
    return FileWrite(standardInput_.writeSide, data, count);
}

void EncoderProcess::Collect(ByteBuffer& handBack) {
    LockHold hold(context_->lock);
    ByteBuffer& collected = context_->buffer;
    const uint64_t count = collected.Used();
    if (count == 0) return;
    if (handBack.Resize(count, false, false)) {
        std::memcpy(handBack.Data(), collected.Data(), count);
        handBack.SetUsed(count);
    }
    collected.SetUsed(0);
}

void EncoderProcess::Drain(ByteBuffer& handBack) {
    if (standardInput_.IsWriteOpen()) standardInput_.Close();
    process_.WaitForExit(kProcessWaitMilliseconds);
    context_->stop.store(true);
    const uint32_t started = platform::TickCount();
    while (reader_.HasThread() && !reader_.HasEnded() &&
           platform::TickCount() - started < kReaderWaitMilliseconds) {
        platform::SleepMilliseconds(Worker::kStopStepMilliseconds);
    }
    Collect(handBack);
}

void EncoderProcess::Finish() {
    if (!HasProcess()) return;
    if (standardInput_.IsWriteOpen()) standardInput_.Close();
    process_.WaitForExit(kProcessWaitMilliseconds);
    if (reader_.HasThread()) reader_.Stop(false);
    if (standardOutput_.IsReadOpen()) standardOutput_.Close();
    process_.Release();
}
