#pragma once
// The argument vector of a command-line text, for a system that starts programs with one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits text into arguments the way the Windows C runtime splits a command line: blanks
// separate, double quotes group, 2n backslashes before a quote give n and the quote groups,
// 2n+1 give n and a literal quote, a doubled quote inside a group is a literal quote (and ends
// the group), other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::u16string_view text);

// The arguments after the program: with an output name, the text without its ` - "name"` end,
// split as above, then "-" and the name as one argument of its own, never re-parsed; without
// one, the whole text split. Nothing when the text does not end with the output name.
std::optional<std::vector<std::string>> CommandLineArguments(std::u16string_view text,
                                                             std::u16string_view outputName);

}  // namespace platform
