#pragma once
// The demo input of ./run.sh: a few seconds of a C major chord, as a 16-bit stereo WAV.
#include <string>

namespace host {

// False with the reason in *error when the file cannot be written.
bool WriteDemoSignal(const std::string& path, double seconds, std::string* error);

}  // namespace host
