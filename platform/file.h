#pragma once
// Files and the reads and writes of any handle. A write into a pipe whose reader has gone fails;
// it never ends the process.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/handle.h"

namespace platform {

enum class FileAccess { Read, Write };
enum class FileDisposition { CreateAlways, OpenExisting };

// kInvalidHandle on failure. New files get the system's default permissions for the user; the
// handle is not inherited by child processes.
NativeHandle OpenFile(std::u16string_view path, FileAccess access, FileDisposition disposition);
// One read of up to count bytes; returns the bytes read, -1 on failure (end of file reads 0).
int64_t ReadHandle(NativeHandle handle, void* buffer, size_t count);
// Writes all count bytes (completing partial writes); false on any failure.
bool WriteHandle(NativeHandle handle, const void* data, size_t count);
bool IsExecutableFile(std::u16string_view path);
// The current folder written as the start of a relative path ("./" on POSIX, ".\" on Windows).
const char16_t* CurrentFolderPrefix();

}  // namespace platform
