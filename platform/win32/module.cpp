#include "platform/module.h"

#include <windows.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The full name of the module that holds this code: the DLL when built into one, whatever the
// host process is.
std::u16string OwnModuleFileName() {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&OwnModuleFileName), &module))
        return {};
    // The name may be longer than MAX_PATH; a full buffer means it was cut.
    for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
        std::vector<wchar_t> name(size);
        const DWORD length = ::GetModuleFileNameW(module, name.data(), size);
        if (length == 0) return {};
        if (length < size) return FromWide(name.data(), length);
    }
    return {};
}

}  // namespace

const void* OwnModuleHandle() {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&OwnModuleHandle), &module))
        return nullptr;
    return module;
}

std::u16string ModuleFolder() try {
    const std::u16string file = OwnModuleFileName();
    const size_t separator = file.find_last_of(u"\\/");
    return separator == std::u16string::npos ? std::u16string() : file.substr(0, separator + 1);
} catch (...) {
    // Unknown, as when the system cannot tell.
    return {};
}

std::u16string ProgramFileName(std::u16string_view stem) try {
    return std::u16string(stem) + u".exe";
} catch (...) {
    return {};
}

}  // namespace platform
