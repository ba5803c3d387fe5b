#pragma once
// The LAME child process of one conversion: its standard-input pipe, in memory output its
// standard-output pipe and the reader thread that empties it, and the hand-over of what the
// reader collected.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/byte_buffer.h"
#include "foundation/event.h"
#include "foundation/lock.h"
#include "foundation/wide_string.h"
#include "foundation/worker.h"
#include "lame/lame_messages.h"
#include "lame/pipe.h"
#include "platform/handle.h"
#include "platform/process.h"
#include "trace/trace_log.h"

// What the reader thread shares with the encoder. The thread holds it too, so it stays valid
// even when a stop gives up waiting and the encoder goes away first.
struct ReaderContext {
    ReaderContext() { lock.Create(); }
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    Lock lock;          // guards buffer, for one append or one hand-over
    ByteBuffer buffer;  // the encoded stream collected so far
    std::atomic<bool> stop{false};
    platform::OwnedHandle readHandle;  // the reader's own handle
};

// Empties the pipe into the context until the stop event, or one read after the stop flag.
void ReaderLoop(const Event& stopEvent, ReaderContext& context);
// Appends to the used bytes. A short block is replaced by one twice the size needed, so that a
// stream collected in many small reads is copied a few times rather than at every read.
bool AppendGrowing(ByteBuffer& buffer, const void* bytes, uint64_t count);

platform::ProcessPriority PriorityFromText(const WideString& priority);

// The bounds on waiting for the child; tests shorten them.
struct EncoderWaits {
    uint32_t processMilliseconds = 90000;  // for the child's end, and for it to take input
    uint32_t readerMilliseconds = 20000;   // for the reader's last read once the child has ended
};

class EncoderProcess {
  public:
    static constexpr uint32_t kReaderStopTimeoutMilliseconds = 60000;

    explicit EncoderProcess(const LogHandles& logs, EncoderWaits waits = {})
        : logs_(logs), waits_(waits) {}
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Starts the program with its command-line text (ending in the output name, when there is
    // one), standard input on a new pipe, standard error drained by LameMessages and, in memory
    // output, standard output on another pipe. Every failure is reported.
    bool RunEncoder(const std::u16string& program, const std::u16string& commandLine,
                    const std::u16string& outputName, bool memoryOutput,
                    const WideString& priority);
    bool StartReader();
    // Writes the whole block to the encoder's standard input. Fails when the child has gone or
    // takes nothing for the process wait; a child that stalls so is ended, and the conversion
    // is failed either way.
    bool WriteInput(const void* data, uint64_t count);
    // Moves what the reader collected into handBack (untouched when nothing was collected).
    void Collect(ByteBuffer& handBack);
    // End of a memory-output stream: closes the input, waits for the process and the reader,
    // then collects the rest. False when the child did not end well (reported under operation).
    bool Drain(ByteBuffer& handBack, const char16_t* operation);
    // End of the conversion: input closed, process awaited, reader told to stop, handles closed.
    // False when the conversion failed: a write failed or the child did not end well.
    bool Finish(const char16_t* operation);

    // From a successful start until Finish lets go of the child, whether or not it has ended.
    bool HasProcess() const { return process_.Id() > 0; }
    int ProcessId() const { return process_.Id(); }

  private:
    // The one wait for the child per conversion: a child still running after it is ended.
    // Judges and reports how the child ended the first time; later calls give the same verdict.
    bool AwaitEnd(const char16_t* operation);
    void ReportEnd(const char16_t* operation);

    LogHandles logs_;
    EncoderWaits waits_;
    Pipe standardInput_;
    Pipe standardOutput_;
    platform::ChildProcess process_;
    LameMessages messages_;
    Worker reader_;
    std::shared_ptr<ReaderContext> context_ = std::make_shared<ReaderContext>();
    bool writeFailed_ = false;
    bool stalled_ = false;   // ended by us: it took no input for the process wait
    bool timedOut_ = false;  // ended by us: it did not end within the process wait
    bool judged_ = false;
    bool endedWell_ = true;
};
