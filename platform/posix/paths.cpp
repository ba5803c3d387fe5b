#include "platform/paths.h"

namespace platform {

// Neither a length limit nor short names exist here.
std::u16string LongPath(std::u16string_view path, int32_t) try {
    return std::u16string(path);
} catch (...) {
    return {};
}

std::u16string ShortPath(std::u16string_view path) {
    return LongPath(path, 248);
}

char16_t PathSeparator() {
    return u'/';
}

}  // namespace platform
