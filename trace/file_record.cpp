/*
 * Opens, reads, writes and closes a record's native handle through the platform layer, an invalid
 * handle meaning "not open". Opening overwrites the stored handle without closing it, so close an
 * open record first.
 */
#include "trace/file_record.h"

#include "platform/paths.h"

void FileOpen(FileRecord& record, platform::FileAccess access,
              platform::FileDisposition disposition) {
    record.handle = platform::kInvalidHandle;
    record.ownsHandle = true;
    const std::u16string path = platform::LongPath(record.path.View(), 260);
    if (path.empty()) return;
    record.handle = platform::OpenFile(path, access, disposition);
}

// Sets error on failure but never clears it, so the caller must start it at false.
int64_t FileRead(FileRecord& record, void* buffer, uint64_t count, bool& error) {
    if (!platform::IsValidHandle(record.handle)) {
        error = true;
        return 0;
    }
    const int64_t got = platform::ReadHandle(record.handle, buffer, count);
    // A short read at the end of the data is not an error, as on the original platform.
    if (got < 0) {
        error = true;
        return 0;
    }
    return got;
}

bool FileWrite(FileRecord& record, const void* data, uint64_t count) {
    if (data == nullptr) return count == 0;
    return platform::WriteHandle(record.handle, data, count);
}

// A handle the record doesn't own is only forgotten; a second call does nothing.
void FileClose(FileRecord& record) {
    if (platform::IsValidHandle(record.handle) && record.ownsHandle)
        platform::CloseHandle(record.handle);
    record.handle = platform::kInvalidHandle;
}
