#pragma once
// The LAME option text built from a settings string and the output format, and its split into
// the argument vector of the encoder process.
#include <string>
#include <string_view>
#include <vector>

#include "audio/wave_format.h"
#include "foundation/wide_string.h"

// The option text; with an output name it carries the raw-input items and ends in
// ` - "name"`. A constant or average bit rate may change the output format's sample rate.
WideString BuildCommandLine(const char16_t* settings, const char16_t* outputName,
                            clWaveFormat& format);

// Splits text into arguments the way the Windows C runtime splits a command line: blanks
// separate, double quotes group, 2n backslashes before a quote give n and the quote groups,
// 2n+1 give n and a literal quote, a doubled quote inside a group is a literal quote (and ends
// the group), other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::u16string_view text);

// The arguments after the program path: the option text without its ` - "name"` end, split as
// above, then "-" and the output name as one argument of its own, never re-parsed. Empty when
// optionText does not end with that output name.
std::vector<std::string> EncoderArguments(const WideString& optionText,
                                          const WideString& outputName);
