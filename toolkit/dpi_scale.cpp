#include "toolkit/dpi_scale.h"

int32_t ScaleByDpi(int32_t value, int32_t dotsPerInch) {
    // 64-bit product: a large value at a high resolution must not wrap.
    return static_cast<int32_t>(static_cast<int64_t>(value) * dotsPerInch / 96);
}
