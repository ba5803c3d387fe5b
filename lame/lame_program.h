#pragma once
// Where the LAME command-line encoder is found.
#include <string>

// "<folder of the plug-in>/mp3 (Lame)/lame" when that file is executable, else "lame", which
// the process start looks up on PATH.
std::string LameProgramPath();
