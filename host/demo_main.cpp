// enchost_demo FILE.wav: writes the 10-second demo signal that ./run.sh encodes.
#include <iostream>

#include "host/demo_signal.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: enchost_demo FILE.wav\n";
        return 2;
    }
    std::string error;
    if (!host::WriteDemoSignal(argv[1], 10.0, &error)) {
        std::cerr << "enchost_demo: cannot write '" << argv[1] << "': " << error << '\n';
        return 1;
    }
    return 0;
}
