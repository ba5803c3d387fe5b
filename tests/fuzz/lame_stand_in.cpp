// A stand-in for LAME that costs next to nothing per conversion: it reads its input to the end
// and writes a few bytes for what it read. Given the option --stand-in-exits it ends at once,
// like an encoder that rejects its options, so that writes to it fail.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stand-in-exits") == 0) return 3;
    }
    // Far below a pipe's capacity, so the stand-in never waits on a reader that has stopped.
    constexpr long kMostOutput = 4096;
    long written = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got <= 0) break;
        if (written < kMostOutput && write(1, "\xFF\xFB\x90\x64", 4) == 4) written += 4;
    }
    return write(1, "end", 3) == 3 ? 0 : 1;
}
