#pragma once
// One anonymous pipe between the plug-in and the encoder process.
#include "foundation/byte_buffer.h"
#include "platform/handle.h"
#include "trace/file_record.h"

class Pipe {
  public:
    Pipe() = default;
    ~Pipe() { Destroy(); }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Closes what the object held, then makes a new pipe whose ends are not inherited.
    bool Create();
    // Closes both raw ends; the file records never own them.
    void Close();
    void Destroy();
    // Everything waiting in the pipe now, without blocking; error is set when the pipe cannot be
    // asked or a read fails. Valid until the next call.
    ByteBuffer& ReadAvailable(bool& error);

    // Gives up the raw read end (it now belongs to a child process or another owner).
    platform::NativeHandle ReleaseReadEnd();
    platform::NativeHandle ReleaseWriteEnd();
    bool IsWriteOpen() const { return platform::IsValidHandle(rawWrite_); }
    bool IsReadOpen() const { return platform::IsValidHandle(rawRead_); }

    FileRecord readSide;
    FileRecord writeSide;

    // A pipe object around a handle it does not own, for reading only.
    static void Wrap(Pipe& pipe, platform::NativeHandle readHandle);

  private:
    platform::NativeHandle rawRead_ = platform::kInvalidHandle;
    platform::NativeHandle rawWrite_ = platform::kInvalidHandle;
    ByteBuffer readBuffer_;
};
