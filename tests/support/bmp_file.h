#pragma once
// A 24-bit BMP file in memory, for tests that hand image bytes to a decoder.
#include <cstdint>
#include <vector>

namespace bmp {

// pixel(x, y) gives 0x00BBGGRR, y counting from the top. 96 pixels per inch are recorded.
template <class Pixel>
std::vector<uint8_t> Encode(int width, int height, Pixel pixel) {
    const int stride = (width * 3 + 3) / 4 * 4;
    const uint32_t offset = 14 + 40;
    std::vector<uint8_t> file(offset + static_cast<size_t>(stride) * height);
    auto put = [&file](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, 0x4D42, 2);  // "BM"
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);  // positive: rows stored bottom-up
    put(26, 1, 2);
    put(28, 24, 2);
    put(38, 3780, 4);
    put(42, 3780, 4);
    for (int y = 0; y < height; ++y) {
        const size_t row = offset + static_cast<size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = pixel(x, y);
            file[row + 3 * x] = static_cast<uint8_t>(colour >> 16);
            file[row + 3 * x + 1] = static_cast<uint8_t>(colour >> 8);
            file[row + 3 * x + 2] = static_cast<uint8_t>(colour);
        }
    }
    return file;
}

}  // namespace bmp
