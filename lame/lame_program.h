#pragma once
// Where the LAME command-line encoder is found.
#include <string>

// "<folder of the plug-in>/mp3 (Lame)/lame" (the system's program name and separator) when that
// file is executable, else the bare program name, which the process start looks up on PATH.
std::u16string LameProgramPath();
