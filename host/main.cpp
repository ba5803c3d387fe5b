// enchost: converts audio files to MP3 through the plug-in, the way the converter host does.
#include <iostream>

#include "host/commands.h"
#include "host/os.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = host::os::CommandLineArguments(argc, argv);
    host::os::PrepareConsole();
    const bool terminal = host::os::IsTerminal(2);
    const host::Console console{std::cout, std::cerr, terminal,
                                terminal ? host::os::TerminalColumns(2) : 80};
    return host::RunEnchost(arguments, console);
}
