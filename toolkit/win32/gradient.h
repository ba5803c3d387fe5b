#pragma once
// The four-corner gradient of toolkit/gradient_plan.h, drawn with one-pixel pens and GradientFill.
#include <windows.h>

#include <cstdint>

// right and bottom are included in the rectangle.
void Gradient(HDC context, int32_t left, int32_t top, int32_t right, int32_t bottom,
              uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight);
