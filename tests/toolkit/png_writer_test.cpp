// The PNG writer that saves the window tests' screenshots: a file a viewer cannot open would hide
// what a test drew, so the stream is read back here by the rules of the format.
#include "support/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The casts come before the shifts because a uint8_t would be promoted to int, where a top byte of
// 0x80 or more shifted by 24 does not fit.
uint32_t BigEndian(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> body;
};

// Splits the file into chunks, checking each chunk's CRC.
std::vector<Chunk> ReadChunks(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature, which the caller compares itself.
    size_t at = 8;
    // 12 bytes are the smallest chunk: length, type and CRC of 4 bytes each around an empty body.
    while (at + 12 <= file.size()) {
        const uint32_t length = BigEndian(&file[at]);
        Chunk chunk{std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
                    std::vector<uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)};
        // The CRC covers the type and the body but not the length field, hence length + 4 bytes
        // from the type on.
        EXPECT_EQ(BigEndian(&file[at + 8 + length]), png::Crc32(&file[at + 4], length + 4))
            << chunk.type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    // Chunks must fill the file exactly; stray bytes after the last one fail here.
    EXPECT_EQ(at, file.size());
    return chunks;
}

// Inflates a zlib stream that holds only stored blocks, checking lengths and the Adler sum.
std::vector<uint8_t> InflateStored(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> raw;
    // EXPECT is used rather than ASSERT because ASSERT can't be used in a function that returns a
    // value. The two zlib header bytes, read as one big-endian number, must be a multiple of 31.
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0);
    size_t at = 2;
    bool last = false;
    while (!last) {
        // Bit 0 marks the final block. at() throws past the end, so a stream that never sets the
        // bit can't loop forever.
        last = stream.at(at) & 1;
        EXPECT_EQ(stream[at] >> 1, 0) << "stored blocks only";
        // Block lengths are little-endian, unlike the PNG fields and the Adler sum.
        const unsigned length = stream[at + 1] | (stream[at + 2] << 8);
        const unsigned complement = stream[at + 3] | (stream[at + 4] << 8);
        EXPECT_EQ(length ^ 0xFFFF, complement);
        raw.insert(raw.end(), stream.begin() + at + 5, stream.begin() + at + 5 + length);
        at += 5 + length;
    }
    // The sum is taken over the inflated bytes of all blocks together, not block by block.
    EXPECT_EQ(BigEndian(&stream[at]), png::Adler32(raw.data(), raw.size()));
    EXPECT_EQ(at + 4, stream.size());
    return raw;
}

TEST(PngWriter, ChecksumsMatchTheirPublishedValues) {
    // An IEND chunk has no body, so the CRC of its four type letters is its whole CRC.
    const uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(png::Crc32(iend, 4), 0xAE426082u);
    const char* text = "Wikipedia";
    EXPECT_EQ(png::Adler32(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), 0x11E60398u);
}

TEST(PngWriter, PixelsReadBackInRowsOfRgb) {
    // 200 × 120 × 3 bytes passes one stored block's 65535-byte limit.
    struct Case { int width, height; } cases[] = {{1, 1}, {3, 2}, {200, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        png::Image image{c.width, c.height, {}};
        // Neighbouring pixels differ in each channel, so swapped channels or shifted rows show up.
        // From pixel 191 on the value passes 24 bits, which is why the comparison below masks off
        // the high byte.
        for (int i = 0; i < c.width * c.height; ++i) image.pixels.push_back(0x010203u * i + 0x405060u);
        const std::vector<uint8_t> file = png::Encode(image);
        ASSERT_GE(file.size(), 8u);
        EXPECT_EQ(0, std::memcmp(file.data(), "\x89PNG\r\n\x1A\n", 8));
        const std::vector<Chunk> chunks = ReadChunks(file);
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(BigEndian(&chunks[0].body[0]), static_cast<uint32_t>(c.width));
        EXPECT_EQ(BigEndian(&chunks[0].body[4]), static_cast<uint32_t>(c.height));
        EXPECT_EQ(chunks[1].type, "IDAT");
        EXPECT_EQ(chunks[2].type, "IEND");
        const std::vector<uint8_t> raw = InflateStored(chunks[1].body);
        // Each row is a filter byte followed by 3 bytes per pixel: 3 × 2 pixels make 2 * (1 + 9) =
        // 20 bytes.
        ASSERT_EQ(raw.size(), static_cast<size_t>(c.height) * (1 + 3 * c.width));
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* row = &raw[static_cast<size_t>(y) * (1 + 3 * c.width)];
            // Filter type 0 means the row is stored as it is, so the colours can be compared
            // without undoing a filter.
            EXPECT_EQ(row[0], 0);
            for (int x = 0; x < c.width; ++x) {
                const uint32_t pixel = image.pixels[static_cast<size_t>(y) * c.width + x];
                const uint32_t read = (uint32_t{row[1 + 3 * x]} << 16) |
                                      (uint32_t{row[2 + 3 * x]} << 8) | row[3 + 3 * x];
                ASSERT_EQ(read, pixel & 0xFFFFFF) << x << "," << y;
            }
        }
    }
}

TEST(PngWriter, AnImageWithoutPixelsWritesNothing) {
    EXPECT_TRUE(png::Encode({0, 5, {}}).empty());
    // 2 × 2 needs four pixels and only three are given.
    EXPECT_TRUE(png::Encode({2, 2, {1, 2, 3}}).empty());
}

}  // namespace
