#pragma once
// Shortening a text to a width with "...", over any way of measuring a single line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr size_t kEllipsizeMaxUnits = 3000;

using MeasureText = std::function<int32_t(std::u16string_view)>;

// Makes text measure less than maxWidth: a text of more than 3000 units is first cut to 3000;
// one that then fits stays as it is; otherwise units go from the end until the rest followed by
// "..." fits, and when none is left the text becomes empty, without "...". Returns whether the
// text was shortened.
bool Ellipsize(std::u16string& text, int32_t maxWidth, const MeasureText& measure);
