#pragma once
// Files and descriptors. Writes never raise SIGPIPE in the process: a pipe whose reader has gone
// makes the write fail instead.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/handle.h"

namespace platform {

enum class FileAccess { Read, Write };
enum class FileDisposition { CreateAlways, OpenExisting };

// kInvalidHandle on failure. New files get mode 0666 (less the umask); the handle is not inherited.
NativeHandle OpenFile(const std::string& path, FileAccess access, FileDisposition disposition);
// One read of up to count bytes; returns the bytes read, -1 on failure (end of file reads 0).
int64_t ReadHandle(NativeHandle handle, void* buffer, size_t count);
// Writes all count bytes (completing partial writes); false on any failure.
bool WriteHandle(NativeHandle handle, const void* data, size_t count);
void CloseHandle(NativeHandle handle);
bool IsExecutableFile(const std::string& path);
// The current folder written as the start of a relative path ("./" here).
const char16_t* CurrentFolderPrefix();

}  // namespace platform
