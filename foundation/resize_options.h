#pragma once
// What a buffer's Resize does with the bytes it holds, named at the call instead of a pair of
// booleans whose order differs from one buffer to the next. Options combine with |.

enum class ResizeOptions : unsigned {
    None = 0,
    Keep = 1,   // the bytes present survive, as many as fit
    Clear = 2,  // every byte of the new size becomes silence
};

constexpr ResizeOptions operator|(ResizeOptions a, ResizeOptions b) {
    return static_cast<ResizeOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool HasOption(ResizeOptions options, ResizeOptions option) {
    return (static_cast<unsigned>(options) & static_cast<unsigned>(option)) != 0;
}
