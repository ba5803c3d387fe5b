#pragma once
#include <windows.h>

// The module this code is linked into: the plug-in's DLL, or the program when a test links the
// toolkit directly. Resources of the library are looked up there.
HMODULE OwnModule();
