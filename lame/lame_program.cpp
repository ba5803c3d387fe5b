#include "lame/lame_program.h"

#include "platform/file.h"
#include "platform/module.h"

std::string LameProgramPath() {
    const std::string folder = platform::ModuleFolder();
    const std::string beside = folder + "mp3 (Lame)/lame";
    if (!folder.empty() && platform::IsExecutableFile(beside)) return beside;
    return "lame";
}
