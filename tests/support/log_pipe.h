#pragma once
// A pipe standing in for a host's log file: the plug-in writes to WriteEnd(), the test reads
// back every byte written so far as UTF-16LE text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/handle.h"
#include "platform/pipe.h"

class LogPipe {
  public:
    LogPipe() {
        platform::NativeHandle readEnd = platform::kInvalidHandle;
        platform::NativeHandle writeEnd = platform::kInvalidHandle;
        if (!platform::CreatePipe(readEnd, writeEnd).Ok()) return;
        read_.Reset(readEnd);
        write_.Reset(writeEnd);
        // A log that nobody reads during a conversion must lose lines, not hang the writer.
        platform::WritePipe(writeEnd, "", 0, 0);
    }

    uint64_t WriteEnd() const { return static_cast<uint64_t>(write_.Get()); }
    uint64_t ReadEnd() const { return static_cast<uint64_t>(read_.Get()); }
    void CloseWrite() { write_.Reset(); }
    void CloseRead() { read_.Reset(); }

    // Everything written since the last call, as raw bytes.
    std::string Bytes() {
        std::string bytes;
        char chunk[4096];
        for (int64_t waiting; (waiting = platform::BytesWaiting(read_.Get())) > 0;) {
            const int64_t got = platform::ReadHandle(
                read_.Get(), chunk, std::min<size_t>(static_cast<size_t>(waiting), sizeof chunk));
            if (got <= 0) break;
            bytes.append(chunk, static_cast<size_t>(got));
        }
        return bytes;
    }
    // The same, decoded from UTF-16LE.
    std::u16string Text() {
        const std::string bytes = Bytes();
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          static_cast<uint8_t>(bytes[i + 1]) << 8);
        }
        return text;
    }

  private:
    platform::OwnedHandle read_;
    platform::OwnedHandle write_;
};
