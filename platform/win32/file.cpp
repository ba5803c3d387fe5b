#include "platform/file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr size_t kLargestTransfer = 1u << 30;

}  // namespace

NativeHandle OpenFile(std::u16string_view path, FileAccess access,
                      FileDisposition disposition) try {
    const std::u16string name(path);
    // No security attributes: the handle is not inherited.
    const HANDLE file =
        ::CreateFileW(Wide(name), access == FileAccess::Write ? GENERIC_WRITE : GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      disposition == FileDisposition::CreateAlways ? CREATE_ALWAYS : OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return reinterpret_cast<NativeHandle>(file);
} catch (...) {
    // No memory for the name: nothing was opened.
    return kInvalidHandle;
}

int64_t ReadHandle(NativeHandle handle, void* buffer, size_t count) {
    if (!IsValidHandle(handle)) return -1;
    DWORD got = 0;
    if (::ReadFile(reinterpret_cast<HANDLE>(handle), buffer,
                   static_cast<DWORD>(std::min(count, kLargestTransfer)), &got, nullptr))
        return got;
    // A pipe whose writers have all gone reads as the end of its data, as a file's end does.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

bool WriteHandle(NativeHandle handle, const void* data, size_t count) {
    if (!IsValidHandle(handle)) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        DWORD wrote = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(handle), bytes,
                         static_cast<DWORD>(std::min(count, kLargestTransfer)), &wrote, nullptr) ||
            wrote == 0)
            return false;
        bytes += wrote;
        count -= wrote;
    }
    return true;
}

bool IsExecutableFile(std::u16string_view path) try {
    const std::u16string name(path);
    const DWORD attributes = ::GetFileAttributesW(Wide(name));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
} catch (...) {
    return false;
}

const char16_t* CurrentFolderPrefix() {
    return u".\\";
}

}  // namespace platform
