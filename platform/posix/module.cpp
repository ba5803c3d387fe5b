#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "platform/posix/native_text.h"

namespace platform {

std::u16string ModuleFolder() try {
    Dl_info info{};
    // Any function of this library names the file it was loaded from.
    if (dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    // A host that loaded us by a relative name still gets an absolute folder.
    char resolved[PATH_MAX];
    const std::string file(realpath(info.dli_fname, resolved) != nullptr ? resolved
                                                                         : info.dli_fname);
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::u16string()
                                      : TextFromNative(file.substr(0, slash + 1));
} catch (...) {
    // Unknown, as when the system cannot tell.
    return {};
}

const void* OwnModuleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnModuleHandle), &info) == 0) return nullptr;
    return info.dli_fbase;
}

std::u16string ProgramFileName(std::u16string_view stem) try {
    return std::u16string(stem);
} catch (...) {
    return {};
}

}  // namespace platform
