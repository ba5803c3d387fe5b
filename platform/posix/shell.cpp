#include "platform/shell.h"

namespace platform {

// Nothing here opens documents on the user's behalf.
bool OpenDocument(std::u16string_view) {
    return false;
}

}  // namespace platform
