#include "lame/lame_messages.h"

#include <algorithm>

#include "foundation/lock.h"
#include "foundation/utf8.h"
#include "platform/file.h"
#include "platform/pipe.h"

namespace {

// Only bounds how late the drain notices its stop while the child is silent.
constexpr uint32_t kIdleWaitMilliseconds = 100;
constexpr size_t kChunkBytes = 4096;

// Control characters are blanks by then.
bool IsBlank(char c) {
    return c == ' ';
}

}  // namespace

struct LameMessages::Context {
    Context() { lock.Create(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void Keep(const char* bytes, size_t count) {
        LockHold hold(lock);
        tail.append(bytes, count);
        // Trimmed in steps, so a chatty child costs no copy per write.
        if (tail.size() > 2 * kKeptBytes) tail.erase(0, tail.size() - kKeptBytes);
    }
    // Reads what is waiting now and no more, so that a stop is seen however fast the child
    // writes; false once the stream has failed.
    bool ReadWaiting() {
        char chunk[kChunkBytes];
        int64_t waiting = platform::BytesWaiting(readHandle.Get());
        if (waiting < 0) return false;
        while (waiting > 0) {
            const int64_t got =
                platform::ReadHandle(readHandle.Get(), chunk,
                                     std::min<size_t>(kChunkBytes, static_cast<size_t>(waiting)));
            if (got <= 0) return false;
            Keep(chunk, static_cast<size_t>(got));
            waiting -= got;
        }
        return true;
    }

    Lock lock;         // guards tail
    std::string tail;  // the child's last bytes: kKeptBytes to twice that, once it wrote as many
    platform::OwnedHandle readHandle;
};

namespace {

void DrainLoop(const Event& stopEvent, LameMessages::Context& context) {
    for (;;) {
        const bool stopping = stopEvent.IsSignalled();
        if (!context.ReadWaiting() || stopping) return;
        // Readable with nothing waiting means every writer has gone: the stream has ended.
        if (stopEvent.WaitReadable(context.readHandle.Get(), kIdleWaitMilliseconds) &&
            platform::BytesWaiting(context.readHandle.Get()) == 0) {
            return;
        }
    }
}

}  // namespace

LameMessages::LameMessages() = default;

LameMessages::~LameMessages() {
    Finish();
}

platform::NativeHandle LameMessages::Open() {
    Finish();
    context_ = std::make_unique<Context>();
    Context* context = context_.get();
    platform::NativeHandle readEnd = platform::kInvalidHandle;
    platform::NativeHandle writeEnd = platform::kInvalidHandle;
    if (!platform::CreatePipe(readEnd, writeEnd).Ok()) return platform::kInvalidHandle;
    context->readHandle.Reset(readEnd);
    stop_.Create();
    // Out of descriptors, the event can fail as the pipe can; a drain without it could never
    // be stopped, and would never see the stream end either.
    if (!stop_.IsOpen() ||
        !drain_.Start([context, stop = stop_] { DrainLoop(stop, *context); }).Ok()) {
        platform::CloseHandle(writeEnd);
        return platform::kInvalidHandle;
    }
    return writeEnd;
}

void LameMessages::Finish() {
    if (!drain_.IsStarted()) return;
    stop_.Signal();
    drain_.Join();
    drain_.LetGo();
    stop_.Close();
}

WideString LameMessages::LastMessage() const {
    if (!context_) return WideString();
    LockHold hold(context_->lock);
    return WideString(std::u16string_view(LastLine(context_->tail)));
}

std::u16string LastLine(std::string_view text) {
    size_t end = text.size();
    while (end > 0) {
        const size_t start = text.find_last_of("\r\n", end - 1);
        const size_t first = start == std::string_view::npos ? 0 : start + 1;
        std::string line(text.substr(first, end - first));
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        }
        const auto kept = std::find_if_not(line.begin(), line.end(), IsBlank);
        const auto last = std::find_if_not(line.rbegin(), line.rend(), IsBlank).base();
        if (kept < last) return Utf8ToUtf16(std::string(kept, last));
        if (start == std::string_view::npos) break;
        end = start;
    }
    return std::u16string();
}
