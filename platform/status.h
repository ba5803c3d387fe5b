#pragma once
// The outcome of a platform call that can fail: the system's error number and its words. Made
// from errno or GetLastError inside the backend; callers that only need yes or no ask Ok().
#include <cstdint>
#include <string>

namespace platform {

struct Status {
    int64_t code = 0;        // 0: success; otherwise the system's error number
    std::u16string message;  // the system's words for code; empty on success

    bool Ok() const { return code == 0; }
};

// The status of a system error number; 0 gives success.
Status StatusFromError(int64_t code);
// The status of the calling thread's last system error.
Status LastErrorStatus();

}  // namespace platform
