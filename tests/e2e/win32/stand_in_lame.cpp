// A LAME that misbehaves, installed as "mp3 (Lame)\lame.exe" beside a copy of the plug-in. What
// it does is chosen by MP3_STAND_IN, which it inherits from the test:
//   exit3      ends at once with status 3
//   crash      reads a little, then dies of an access violation
//   swallow    reads everything and ends well, writing nothing
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// Reads up to limit bytes of standard input, all of it for 0.
void Read(size_t limit) {
    char chunk[4096];
    DWORD got = 0;
    size_t total = 0;
    while ((limit == 0 || total < limit) &&
           ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &got, nullptr) && got > 0)
        total += got;
}

}  // namespace

int main() {
    const char* mode = std::getenv("MP3_STAND_IN");
    if (mode == nullptr || std::strcmp(mode, "exit3") == 0) return 3;
    if (std::strcmp(mode, "crash") == 0) {
        // Ended with the fault's code at once: no crash dialog or debugger (Wine starts winedbg,
        // which with a display waits for a click) keeps the process alive.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(
            [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
        Read(50000);
        *static_cast<volatile int*>(nullptr) = 1;
    }
    Read(0);
    return 0;
}
