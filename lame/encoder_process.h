#pragma once
// The LAME child process of one conversion: its standard-input pipe, in memory output its
// standard-output pipe and the reader thread that empties it, and the hand-over of what the
// reader collected.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_buffer.h"
#include "foundation/event.h"
#include "foundation/lock.h"
#include "foundation/wide_string.h"
#include "foundation/worker.h"
#include "lame/pipe.h"
#include "platform/process.h"
#include "trace/trace_log.h"

// What the reader thread shares with the encoder. The thread holds it too, so it stays valid
// even when a stop gives up waiting and the encoder goes away first.
struct ReaderContext {
    ReaderContext() { lock.Create(); }
    ~ReaderContext();
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    Lock lock;          // guards buffer, for one append or one hand-over
    ByteBuffer buffer;  // the encoded stream collected so far
    std::atomic<bool> stop{false};
    platform::NativeHandle readHandle = platform::kInvalidHandle;  // the reader's own handle
};

// Empties the pipe into the context until the stop event, or one read after the stop flag.
void ReaderLoop(const Event& stopEvent, ReaderContext& context);

platform::ProcessPriority PriorityFromText(const WideString& priority);

class EncoderProcess {
  public:
    static constexpr uint32_t kProcessWaitMilliseconds = 90000;
    static constexpr uint32_t kReaderWaitMilliseconds = 20000;
    static constexpr uint32_t kReaderStopTimeoutMilliseconds = 60000;

    explicit EncoderProcess(const LogHandles& logs) : logs_(logs) {}
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Starts the program with standard input on a new pipe and, in memory output, standard
    // output on another. Pipe failures are reported; a failed start is not.
    bool RunEncoder(const std::string& program, const std::vector<std::string>& arguments,
                    bool memoryOutput, const WideString& priority);
    bool StartReader();
    // One blocking write of the whole block to the encoder's standard input.
    bool WriteInput(const void* data, uint64_t count);
    // Moves what the reader collected into handBack (untouched when nothing was collected).
    void Collect(ByteBuffer& handBack);
    // End of a memory-output stream: closes the input, waits for the process and the reader,
    // then collects the rest.
    void Drain(ByteBuffer& handBack);
    // End of the conversion: input closed, process awaited, reader told to stop, handles closed.
    void Finish();

    // From a successful start until Finish lets go of the child, whether or not it has ended.
    bool HasProcess() const { return process_.Id() > 0; }
    int ProcessId() const { return process_.Id(); }

  private:
    LogHandles logs_;
    Pipe standardInput_;
    Pipe standardOutput_;
    platform::ChildProcess process_;
    Worker reader_;
    std::shared_ptr<ReaderContext> context_ = std::make_shared<ReaderContext>();
};
