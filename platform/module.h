#pragma once
// The library this code was loaded from, and the programs that are installed beside it.
#include <string>
#include <string_view>

namespace platform {

// The folder of the file this code was loaded from, ending in its separator; empty when unknown.
std::u16string ModuleFolder();
// The loaded image of the library this code belongs to (not the host program's); null when
// unknown. Its resources, such as dialog templates, are found through it.
const void* OwnModuleHandle();
// The file name of the program called stem on this system ("lame", "lame.exe").
std::u16string ProgramFileName(std::u16string_view stem);

}  // namespace platform
