#pragma once
// The file record used for the output file and for the pipe ends to the encoder process.
#include <cstdint>

#include "foundation/wide_string.h"
#include "platform/file.h"

struct FileRecord {
    WideString path;
    platform::NativeHandle handle = platform::kInvalidHandle;
    bool ownsHandle = false;  // the pipe objects close their raw ends themselves
};

// Failure leaves the handle invalid; nothing is reported.
void FileOpen(FileRecord& record, platform::FileAccess access,
              platform::FileDisposition disposition);
// Bytes read (a short read at the end of the data is not an error); error is set when it fails.
int64_t FileRead(FileRecord& record, void* buffer, uint64_t count, bool& error);
// True only when all count bytes were written; a null data pointer succeeds only for 0 bytes.
bool FileWrite(FileRecord& record, const void* data, uint64_t count);
void FileClose(FileRecord& record);
