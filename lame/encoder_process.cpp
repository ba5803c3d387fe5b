#include "lame/encoder_process.h"

#include <algorithm>
#include <cstring>

#include "foundation/format.h"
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

void ReaderLoop(const Event& stopEvent, ReaderContext& context) {
    Pipe pipe;
    Pipe::Wrap(pipe, context.readHandle.Get());
    bool stopSeen = false;
    bool streamEnded = false;
    for (;;) {
        if (stopEvent.IsSignalled()) break;
        if (context.stop.load()) stopSeen = true;
        bool error = false;
        const ByteBuffer& got = pipe.ReadAvailable(error);
        if (got.Used() > 0) {
            LockHold hold(context.lock);
            AppendGrowing(context.buffer, got.Data(), got.Used());
        }
        if (stopSeen) break;
        if (got.Used() > 0) continue;
        if (error || streamEnded) {
            stopEvent.Wait(kEndedWaitMilliseconds);
        } else if (stopEvent.WaitReadable(context.readHandle.Get(), kIdleWaitMilliseconds)) {
            // Readable with nothing waiting means the writer has gone: the stream has ended.
            streamEnded = platform::BytesWaiting(context.readHandle.Get()) == 0;
        }
    }
}

bool AppendGrowing(ByteBuffer& buffer, const void* bytes, uint64_t count) {
    if (count == 0) return true;
    const uint64_t used = buffer.Used();
    const uint64_t needed = used + count;
    const bool grown = buffer.Capacity() >= needed
                           ? buffer.Resize(std::max(buffer.Size(), needed), ResizeOptions::Keep)
                           : buffer.Resize(needed, ResizeOptions::Keep, needed);
    if (!grown) return false;
    std::memcpy(buffer.Data() + used, bytes, count);
    buffer.SetUsed(needed);
    return true;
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

bool EncoderProcess::RunEncoder(const std::u16string& program, const std::u16string& commandLine,
                                const std::u16string& outputName, bool memoryOutput,
                                const WideString& priority) {
    writeFailed_ = stalled_ = timedOut_ = judged_ = false;
    endedWell_ = true;
    if (!standardInput_.Create()) {
        ReportError(u"Error creating StdIn Pipe", logs_, kRunEncoder);
        return false;
    }
    if (memoryOutput && !standardOutput_.Create()) {
        ReportError(u"Error creating StdOut Pipe", logs_, kRunEncoder);
        return false;
    }
    // The child gets the read end of its input, the write end of its messages and, in memory
    // output, the write end of its output; the parent's copies are closed whether or not the
    // child starts.
    platform::ProcessStart start{
        program,
        commandLine,
        outputName,
        standardInput_.ReleaseReadEnd(),
        memoryOutput ? standardOutput_.ReleaseWriteEnd() : platform::kInvalidHandle,
        messages_.Open()};
    const platform::Status started = process_.Start(start);
    platform::CloseHandle(start.standardInput);
    platform::CloseHandle(start.standardOutput);
    platform::CloseHandle(start.standardError);
    if (!started.Ok()) {
        messages_.Finish();
        WideString message(u"Error could not start the LAME encoder '");
        message.Append(WideString(std::u16string_view(program)));
        message.Append(u"': ");
        message.Append(WideString(std::u16string_view(started.message)));
        ReportError(message.Text(), logs_, kRunEncoder);
        return false;
    }
    process_.SetPriority(PriorityFromText(priority));
    return true;
}

bool EncoderProcess::StartReader() {
    auto context = std::make_shared<ReaderContext>();
    context->readHandle.Reset(platform::DuplicateHandle(standardOutput_.readSide.handle));
    context_ = context;
    return reader_.Start([context](const Event& stop) { ReaderLoop(stop, *context); },
                         kReaderStopTimeoutMilliseconds);
}

bool EncoderProcess::WriteInput(const void* data, uint64_t count) {
    if (data == nullptr && count == 0) return true;
    const platform::PipeWrite written =
        data == nullptr ? platform::PipeWrite::Failed
                        : platform::WritePipe(standardInput_.writeSide.handle, data, count,
                                              waits_.processMilliseconds);
    if (written == platform::PipeWrite::Written) return true;
    writeFailed_ = true;
    if (written == platform::PipeWrite::Stalled && process_.IsRunning()) {
        // A child that takes nothing for so long is hung; every further block would wait as
        // long again, and its end would only add one more wait.
        process_.Terminate();
        stalled_ = true;
    }
    return false;
}

void EncoderProcess::Collect(ByteBuffer& handBack) {
    LockHold hold(context_->lock);
    ByteBuffer& collected = context_->buffer;
    const uint64_t count = collected.Used();
    if (count == 0) return;
    if (handBack.Resize(count, ResizeOptions::None)) {
        std::memcpy(handBack.Data(), collected.Data(), count);
        handBack.SetUsed(count);
    }
    collected.SetUsed(0);
}

bool EncoderProcess::Drain(ByteBuffer& handBack, const char16_t* operation) {
    if (standardInput_.IsWriteOpen()) standardInput_.Close();
    const bool endedWell = AwaitEnd(operation);
    context_->stop.store(true);
    const uint32_t started = platform::TickCount();
    while (reader_.HasThread() && !reader_.HasEnded() &&
           platform::TickCount() - started < waits_.readerMilliseconds) {
        platform::SleepMilliseconds(Worker::kStopStepMilliseconds);
    }
    Collect(handBack);
    return endedWell;
}

bool EncoderProcess::Finish(const char16_t* operation) {
    if (!HasProcess()) return true;
    if (standardInput_.IsWriteOpen()) standardInput_.Close();
    const bool endedWell = AwaitEnd(operation);
    if (reader_.HasThread()) reader_.Stop(false);
    if (standardOutput_.IsReadOpen()) standardOutput_.Close();
    process_.Release();
    return endedWell && !writeFailed_;
}

bool EncoderProcess::AwaitEnd(const char16_t* operation) {
    if (judged_) return endedWell_;
    judged_ = true;
    if (!process_.WaitForExit(waits_.processMilliseconds)) {
        // Let go of while running, it would go on writing into a file the host has been told
        // is finished.
        process_.Terminate();
        timedOut_ = true;
    }
    const platform::ProcessEnd end = process_.End();
    using Kind = platform::ProcessEnd::Kind;
    endedWell_ = !stalled_ && !timedOut_ && !(end.kind == Kind::Exited && end.code != 0) &&
                 end.kind != Kind::Signalled;
    // The messages are complete only once the child has ended.
    messages_.Finish();
    if (!endedWell_) ReportEnd(operation);
    return endedWell_;
}

void EncoderProcess::ReportEnd(const char16_t* operation) {
    const platform::ProcessEnd end = process_.End();
    const uint32_t wait = waits_.processMilliseconds;
    if (stalled_) {
        ReportError(Format(u"LAME took no input for %u ms and was ended", wait).Text(), logs_,
                    operation);
    } else if (timedOut_) {
        ReportError(Format(u"LAME did not end within %u ms and was ended", wait).Text(), logs_,
                    operation);
    } else if (end.kind == platform::ProcessEnd::Kind::Signalled) {
        ReportError(Format(u"LAME was ended by signal %d", end.code).Text(), logs_, operation);
    } else {
        ReportError(Format(u"LAME ended with exit status %d", end.code).Text(), logs_, operation);
    }
    const WideString said = messages_.LastMessage();
    if (said.IsEmpty()) return;
    WideString message(u"LAME's last message: ");
    message.Append(said);
    ReportError(message.Text(), logs_, operation);
}
