/*
 * Holds each pipe end twice: the raw handle decides who closes it, while the file record only
 * lends it to the file functions. Create fills both copies, the release calls clear both when an
 * end moves to another owner, and Close closes what is left. ReadAvailable drains the read record
 * into one buffer that is reused between polls.
 */
#include "lame/pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/file.h"
#include "platform/pipe.h"

bool Pipe::Create() {
    Close();
    platform::NativeHandle readEnd, writeEnd;
    if (!platform::CreatePipe(readEnd, writeEnd).Ok()) return false;
    rawRead_ = readSide.handle = readEnd;
    rawWrite_ = writeSide.handle = writeEnd;
    readSide.ownsHandle = writeSide.ownsHandle = false;
    return true;
}

void Pipe::Close() {
    FileClose(readSide);
    FileClose(writeSide);
    platform::CloseHandle(rawRead_);
    platform::CloseHandle(rawWrite_);
    rawRead_ = rawWrite_ = platform::kInvalidHandle;
}

void Pipe::Destroy() {
    Close();
    readBuffer_.Free();
    readSide.path.Clear();
    writeSide.path.Clear();
}

// With both copies cleared, a later Close cannot close a handle that now belongs to someone else.
platform::NativeHandle Pipe::ReleaseReadEnd() {
    const platform::NativeHandle end = rawRead_;
    rawRead_ = readSide.handle = platform::kInvalidHandle;
    return end;
}

platform::NativeHandle Pipe::ReleaseWriteEnd() {
    const platform::NativeHandle end = rawWrite_;
    rawWrite_ = writeSide.handle = platform::kInvalidHandle;
    return end;
}

// rawRead_ stays untouched, so IsReadOpen does not report the wrapped handle.
void Pipe::Wrap(Pipe& pipe, platform::NativeHandle readHandle) {
    pipe.readSide.handle = readHandle;
    pipe.readSide.ownsHandle = false;
}

ByteBuffer& Pipe::ReadAvailable(bool& error) {
    readBuffer_.SetUsed(0);
    error = false;
    for (;;) {
        const int64_t waiting = platform::BytesWaiting(readSide.handle);
        if (waiting < 0) error = true;
        if (waiting <= 0 || error) return readBuffer_;
        const uint64_t used = readBuffer_.Used();
        const uint64_t needed = used + static_cast<uint64_t>(waiting);
        // With 100 bytes used, 50 waiting and a capacity of 120, the buffer grows to 100 + 3 * 50
        // = 250.
        if (readBuffer_.Capacity() < needed) {
            // Room for three times the burst keeps the next polls from reallocating.
            if (!readBuffer_.Resize(used + 3 * static_cast<uint64_t>(waiting),
                                    ResizeOptions::Keep)) {
                error = true;
                return readBuffer_;
            }
        } else {
            // The size must cover the bytes about to be read; max keeps it from shrinking.
            readBuffer_.Resize(std::max(readBuffer_.Size(), needed), ResizeOptions::Keep);
        }
        bool readError = false;
        const int64_t got = FileRead(readSide, readBuffer_.Data() + used,
                                     static_cast<uint64_t>(waiting), readError);
        readBuffer_.SetUsed(used + static_cast<uint64_t>(got));
        if (readError || got <= 0) {
            error = readError;
            return readBuffer_;
        }
    }
}
