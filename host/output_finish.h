#pragma once
// What enchost adds to an MP3 once the plug-in has made it: the info frame LAME could not write
// to a pipe, and the input's tags.
#include <string>

#include "host/info_frame.h"

namespace host {

struct FinishRequest {
    std::string input;          // the source, whose tags are carried over
    std::string output;         // the MP3 as the plug-in made it; any name, a temporary one too
    std::string shownName;      // the output as the user named it, for messages
    bool addInfoFrame = false;  // the stream came back through a pipe
    bool copyTags = true;
    EncodedInput encoded;  // what the stream holds, for the info frame's delay and padding
};

// False with the reason (one line) when the file cannot be completed.
bool FinishOutput(const FinishRequest& request, std::string* error);

}  // namespace host
