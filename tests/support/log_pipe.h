#pragma once
// A pipe standing in for a host's log file: the plug-in writes to WriteEnd(), the test reads
// back every byte written so far as UTF-16LE text.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

class LogPipe {
  public:
    LogPipe() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    ~LogPipe() {
        CloseWrite();
        if (fds_[0] >= 0) close(fds_[0]);
    }
    LogPipe(const LogPipe&) = delete;
    LogPipe& operator=(const LogPipe&) = delete;

    uint64_t WriteEnd() const { return static_cast<uint64_t>(fds_[1]); }
    uint64_t ReadEnd() const { return static_cast<uint64_t>(fds_[0]); }
    void CloseWrite() {
        if (fds_[1] >= 0) close(fds_[1]);
        fds_[1] = -1;
    }
    void CloseRead() {
        if (fds_[0] >= 0) close(fds_[0]);
        fds_[0] = -1;
    }

    // Everything written since the last call, as raw bytes.
    std::string Bytes() {
        std::string bytes;
        char chunk[4096];
        for (ssize_t got; (got = read(fds_[0], chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<size_t>(got));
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
    int fds_[2];
};
