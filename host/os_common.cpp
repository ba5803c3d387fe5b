// What the host's OS layer does the same way on every system, over the system's own calls.
#include "host/os.h"

#include <cstdio>
#include <random>

namespace host::os {

std::string UniqueSuffix() {
    // One generator per thread, so parallel jobs need no lock. Two 32-bit draws fill the 64-bit
    // seed.
    thread_local std::mt19937_64 generator{(static_cast<uint64_t>(std::random_device{}()) << 32) ^
                                           std::random_device{}()};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) CloseDescriptor(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) CloseDescriptor(fd_);
        fd_ = other.Release();
    }
    return *this;
}

int FileDescriptor::Release() {
    const int fd = fd_;
    fd_ = kNoDescriptor;
    return fd;
}

std::string FindOnPath(const std::string& program) {
    const std::string path = Environment("PATH");
    size_t start = 0;
    // "<=" lets a trailing separator count as one more, empty entry: with ':' as separator,
    // "/bin:" tries "/bin" and then the current folder.
    while (start <= path.size()) {
        size_t end = path.find(kPathListSeparator, start);
        if (end == std::string::npos) end = path.size();
        // An empty entry means the current folder; the "." also keeps folder.back() below valid.
        const std::string folder = end > start ? path.substr(start, end - start) : ".";
        const bool separated = std::string(kPathSeparators).find(folder.back()) != std::string::npos;
        const std::string candidate = folder + (separated ? "" : std::string(1, kPathSeparator)) + program;
        if (IsExecutable(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace host::os
