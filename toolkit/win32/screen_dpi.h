#pragma once
#include <cstdint>

// The screen's horizontal logical pixels per inch, read once per process.
int32_t ScreenDpi();
// value × ScreenDpi() / 96, truncated toward zero.
int32_t ScaleForDpi(int32_t value);
