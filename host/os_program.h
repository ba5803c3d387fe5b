#pragma once
// Asking another program about itself ("lame --version"): its first line of output, with a bound
// on how long it may take, so that a program that hangs cannot hang enchost.
#include <optional>
#include <string>
#include <vector>

namespace host::os {

// The program started without a shell, input and error output on /dev/null; the first line it
// writes (without the line end), or nullopt when it cannot start or says nothing in timeoutMs.
// The program is ended and reaped before this returns.
std::optional<std::string> FirstOutputLine(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           int timeoutMs);

}  // namespace host::os
