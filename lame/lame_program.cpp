/*
 * Prefers an installed copy of the encoder over one found on PATH.
 */
#include "lame/lame_program.h"

#include "platform/file.h"
#include "platform/module.h"
#include "platform/paths.h"

std::u16string LameProgramPath() {
    const std::u16string program = platform::ProgramFileName(u"lame");
    const std::u16string folder = platform::ModuleFolder();
    const std::u16string beside = folder + u"mp3 (Lame)" + platform::PathSeparator() + program;
    // An unknown folder would turn beside into a relative path, so it is not tried.
    if (!folder.empty() && platform::IsExecutableFile(beside)) return beside;
    return program;
}
