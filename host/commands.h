#pragma once
// enchost's commands, apart from main() so that tests run them in-process.
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct Console {
    std::ostream& out;  // results: info, estimate, the encode summary
    std::ostream& err;  // progress bars and error lines
    bool terminal;      // err is a terminal: draw progress bars
    int columns = 80;
};

// Exit status: 0 success, 1 a file or the plug-in failed, 2 a usage error, 128 + the signal when
// a signal stopped an encode run.
int RunEnchost(const std::vector<std::string>& arguments, const Console& console);

// The default output of an input: its name with the extension replaced, in folder when given.
std::string OutputNameFor(const std::string& input, const std::string& folder,
                          const std::string& extension);

}  // namespace host
