/*
 * Exercises MemoryBitmap, which keeps a bitmap selected into a memory context of its own:
 * creating, filling, copying, loading and releasing it. Image bytes are built in memory, as PNG,
 * TIFF or BMP, and go either through LoadFromMemory, which may use the picture decoder or the
 * imaging component, or straight to the latter through LoadFromMemoryThroughWic. Results are
 * judged by reading single pixels back from the context. Failure tests often fill the holder
 * first, to show that a failed call empties it. The last test compares object counts over repeated
 * rounds, after warming up.
 */
#include "toolkit/win32/memory_bitmap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "fixtures/fixture_ids.h"
#include "support/bmp_file.h"
#include "support/gui_resources.h"
#include "support/png_writer.h"
#include "toolkit/win32/brush_holder.h"

namespace {

// GDI's colour order, with red in the low byte. PatternAt uses the opposite order, so 0x0000FF is
// red here and blue there.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// 5 x 3: the top row red with its last pixel green, the rest blue, as 0xRRGGBB.
uint32_t PatternAt(int x, int y) {
    if (y != 0) return 0x0000FF;
    return x == 4 ? 0x00FF00 : 0xFF0000;
}

std::vector<uint8_t> PatternPng() {
    // Pixels are appended row by row from the top, five to a row, so index 4 is the green one.
    png::Image image{5, 3, {}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) image.pixels.push_back(PatternAt(x, y));
    }
    return png::Encode(image);
}

// The pattern as an uncompressed RGB TIFF, a format the imaging component reads and the picture
// decoder does not.
std::vector<uint8_t> PatternTiff() {
    const uint16_t width = 5, height = 3;
    // The offsets follow from the layout: 8 bytes of header, 2 for the entry count, 9 * 12 = 108
    // of entries and 4 for the next-directory link put the sample sizes at 122. Those take 6
    // bytes, so the pixels start at 128.
    const uint32_t entries = 9, bitsAt = 8 + 2 + entries * 12 + 4, pixelsAt = bitsAt + 6;
    // "II" declares little-endian numbers, which is why put16 and put32 write the low byte first.
    std::vector<uint8_t> file{'I', 'I', 42, 0};
    const auto put16 = [&](uint32_t value) {
        file.push_back(static_cast<uint8_t>(value));
        file.push_back(static_cast<uint8_t>(value >> 8));
    };
    const auto put32 = [&](uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    // A single short fits in the value field itself, and written as 32 bits its low half comes
    // first, where a little-endian reader looks for it. Three shorts need 6 bytes, more than the
    // field's 4, so that entry gives an offset instead.
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    put32(8);
    // The count must match the entry calls below, because bitsAt and pixelsAt are computed from
    // it. TIFF also wants the tags in ascending order.
    put16(entries);
    entry(256, kShort, 1, width);
    entry(257, kShort, 1, height);
    entry(258, kShort, 3, bitsAt);  // 8 bits for each of the three samples
    entry(259, kShort, 1, 1);       // no compression
    entry(262, kShort, 1, 2);       // RGB
    entry(273, kLong, 1, pixelsAt);
    entry(277, kShort, 1, 3);
    entry(278, kShort, 1, height);  // one strip
    // 5 * 3 * 3 = 45 bytes of pixels.
    entry(279, kLong, 1, width * height * 3);
    // A zero link ends the list of directories.
    put32(0);
    for (int i = 0; i < 3; ++i) put16(8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = PatternAt(x, y);
            // Samples are stored red, green, blue, so the high byte of 0xRRGGBB goes first.
            file.insert(file.end(),
                        {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                         static_cast<uint8_t>(pixel)});
        }
    }
    return file;
}

// The probes catch the usual decoding mistakes: an upside-down image has blue in the top row, a
// mirrored one has green at its left end, and swapped channels exchange red and blue.
void ExpectPattern(const MemoryBitmap& bitmap) {
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(PixelAt(bitmap.Context(), 0, 0), kRed);
    EXPECT_EQ(PixelAt(bitmap.Context(), 3, 0), kRed);
    EXPECT_EQ(PixelAt(bitmap.Context(), 4, 0), kGreen);
    EXPECT_EQ(PixelAt(bitmap.Context(), 0, 1), kBlue);
    EXPECT_EQ(PixelAt(bitmap.Context(), 4, 2), kBlue);
}

void FillWith(MemoryBitmap& bitmap, uint32_t colour) {
    BrushHolder brush;
    brush.Set(colour);
    bitmap.Fill(brush.Brush());
}

}  // namespace

TEST(MemoryBitmap, CreateGivesASelectedBitmapOfThatSize) {
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(nullptr, 12, 7));
    EXPECT_EQ(bitmap.Width(), 12);
    EXPECT_EQ(bitmap.Height(), 7);
    // Drawing on the context changes the bitmap only while it is the one selected there.
    EXPECT_EQ(GetCurrentObject(bitmap.Context(), OBJ_BITMAP), bitmap.Bitmap());
    FillWith(bitmap, kGreen);
    EXPECT_EQ(PixelAt(bitmap.Context(), 0, 0), kGreen);
    EXPECT_EQ(PixelAt(bitmap.Context(), 11, 6), kGreen);

    // A new size replaces the old bitmap.
    ASSERT_TRUE(bitmap.Create(bitmap.Context(), 3, 40));
    // The reference context was the holder's own, belonging to the bitmap being replaced, and the
    // call must still succeed.
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 40);
}

TEST(MemoryBitmap, ZeroOrNegativeSizesCreateNothing) {
    const struct {
        int32_t width, height;
    } sizes[] = {{0, 10}, {10, 0}, {0, 0}, {-4, 10}, {10, -1}};
    for (const auto& size : sizes) {
        MemoryBitmap bitmap;
        // Starting from a valid 5 x 5 bitmap shows that a refused size also discards the old
        // contents.
        ASSERT_TRUE(bitmap.Create(nullptr, 5, 5));
        EXPECT_FALSE(bitmap.Create(nullptr, size.width, size.height));
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_EQ(bitmap.Context(), nullptr);
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
        bitmap.Fill(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // nothing to fill
    }
}

TEST(MemoryBitmap, BlitToCopiesAndMinusOneMeansTheWholeBitmap) {
    MemoryBitmap source, target;
    ASSERT_TRUE(source.Create(nullptr, 4, 3));
    ASSERT_TRUE(target.Create(nullptr, 10, 10));
    FillWith(source, kRed);
    FillWith(target, kBlue);
    // With no size given, the whole 4 x 3 source lands on columns 5 to 8 and rows 6 to 8. The blue
    // probes below lie just right of, below and left of that area.
    EXPECT_TRUE(source.BlitTo(target.Context(), 5, 6));
    EXPECT_EQ(PixelAt(target.Context(), 5, 6), kRed);
    EXPECT_EQ(PixelAt(target.Context(), 8, 8), kRed);
    EXPECT_EQ(PixelAt(target.Context(), 9, 8), kBlue);
    EXPECT_EQ(PixelAt(target.Context(), 8, 9), kBlue);
    EXPECT_EQ(PixelAt(target.Context(), 4, 6), kBlue);

    MemoryBitmap empty;
    EXPECT_FALSE(empty.BlitTo(target.Context(), 0, 0));
    EXPECT_FALSE(source.BlitTo(nullptr, 0, 0));
}

TEST(MemoryBitmap, CopiesAreIndependentOfTheirSource) {
    MemoryBitmap source;
    ASSERT_TRUE(source.Create(nullptr, 6, 2));
    FillWith(source, kGreen);
    // A platform bitmap as callers hand one over: selected into no context.
    HDC screen = GetDC(nullptr);
    // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would lose the green.
    HBITMAP platformBitmap = CreateCompatibleBitmap(screen, 6, 2);
    HDC painter = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ original = SelectObject(painter, platformBitmap);
    BitBlt(painter, 0, 0, 6, 2, source.Context(), 0, 0, SRCCOPY);
    // GDI lets a bitmap be selected into one memory context at a time, so it is taken out here
    // before CopyBitmap receives it.
    SelectObject(painter, original);
    DeleteDC(painter);

    MemoryBitmap fromHolder;
    ASSERT_TRUE(fromHolder.CopyFrom(source));
    MemoryBitmap fromBitmap;
    ASSERT_TRUE(fromBitmap.CopyBitmap(platformBitmap));
    // Repainting the source after copying exposes shared pixels: a copy that still used the
    // source's bitmap would now read red.
    FillWith(source, kRed);
    for (MemoryBitmap* copy : {&fromHolder, &fromBitmap}) {
        EXPECT_EQ(copy->Width(), 6);
        EXPECT_EQ(copy->Height(), 2);
        EXPECT_EQ(PixelAt(copy->Context(), 5, 1), kGreen) << (copy == &fromHolder ? "CopyFrom" : "CopyBitmap");
    }
    DeleteObject(platformBitmap);
    EXPECT_TRUE(fromHolder.CopyFrom(fromHolder));  // a copy of itself keeps what it holds
    EXPECT_EQ(PixelAt(fromHolder.Context(), 0, 0), kGreen);

    MemoryBitmap none;
    // Copying from an empty holder counts as a failure and empties the target, as a null bitmap
    // does below.
    EXPECT_FALSE(fromHolder.CopyFrom(none));
    EXPECT_TRUE(fromHolder.IsEmpty());
    EXPECT_FALSE(fromBitmap.CopyBitmap(nullptr));
    EXPECT_TRUE(fromBitmap.IsEmpty());
}

TEST(MemoryBitmap, LoadResourceReadsTheBitmapUpright) {
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadResource(kFixtureBitmap));
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 3);
    // One probe falls in each of the three rows; loaded upside down, (4, 0) would be blue.
    EXPECT_EQ(PixelAt(bitmap.Context(), 4, 0), kGreen);
    EXPECT_EQ(PixelAt(bitmap.Context(), 1, 1), kRed);
    EXPECT_EQ(PixelAt(bitmap.Context(), 4, 2), kBlue);

    EXPECT_FALSE(bitmap.LoadResource(kMissingResource));
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(MemoryBitmap, LoadFromMemoryDecodesAnImageFileUprightAtItsPixelSize) {
    // The top row red with its last pixel green, the rest blue; stored bottom-up.
    const int width = 5, height = 3;
    // The callback returns colours in GDI's order, unlike PatternAt, so they compare directly with
    // PixelAt.
    const std::vector<uint8_t> file = bmp::Encode(width, height, [](int x, int y) {
        return y == 0 ? (x == 4 ? kGreen : kRed) : kBlue;
    });
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromMemory(file.data(), file.size()));
    // At the suite's 96 dots per inch the picture's size in hundredths of a millimetre comes
    // back to its pixel size.
    EXPECT_EQ(bitmap.Width(), width);
    EXPECT_EQ(bitmap.Height(), height);
    EXPECT_EQ(PixelAt(bitmap.Context(), 0, 0), kRed);
    EXPECT_EQ(PixelAt(bitmap.Context(), 4, 0), kGreen);
    EXPECT_EQ(PixelAt(bitmap.Context(), 2, 2), kBlue);
}

TEST(MemoryBitmap, ShortOrCorruptImageBytesFailAndLeaveNothing) {
    // The signature, an IHDR chunk announcing 13 bytes, a width of 0xFFFFFFFF and two bytes of the
    // height: 22 bytes, ending inside the chunk.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                           'I', 'H', 'D', 'R', 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(nullptr, 2, 2));
    EXPECT_FALSE(bitmap.LoadFromMemory(png, 7));  // shorter than any signature
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_FALSE(bitmap.LoadFromMemory(nullptr, 100));
    EXPECT_FALSE(bitmap.LoadFromMemory(png, sizeof png));  // a header cut off
    EXPECT_TRUE(bitmap.IsEmpty());
    uint8_t noise[64];
    // A fixed formula (11, 48, 85 and so on) gives the same bytes on each run, so a failure can be
    // repeated.
    for (size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
    EXPECT_FALSE(bitmap.LoadFromMemory(noise, sizeof noise));
    EXPECT_TRUE(bitmap.IsEmpty());
    // A bitmap file cut inside its header: the picture decoder refuses it, and the imaging
    // component, which would make pixels of whatever lies past the bytes, is not asked.
    std::vector<uint8_t> cut = bmp::Encode(4, 4, [](int, int) { return kRed; });
    // Thirty bytes keep the 14-byte file header and the first 16 bytes of the header after it.
    cut.resize(30);
    EXPECT_FALSE(bitmap.LoadFromMemory(cut.data(), cut.size()));
    EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(MemoryBitmap, TheImagingComponentDecodesAPngUprightAtItsPixelSize) {
    // The path Windows needs for PNG, where the picture decoder refuses it.
    const std::vector<uint8_t> file = PatternPng();
    // Calling the imaging component directly keeps the result independent of whether the
    // platform's picture decoder accepts PNG.
    MemoryBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromMemoryThroughWic(file.data(), file.size()));
    ExpectPattern(bitmap);
    // Whichever decoder takes it, the picture is the same.
    MemoryBitmap either;
    ASSERT_TRUE(either.LoadFromMemory(file.data(), file.size()));
    ExpectPattern(either);
}

TEST(MemoryBitmap, LoadFromMemoryFallsBackToTheImagingComponent) {
    const std::vector<uint8_t> file = PatternTiff();
    MemoryBitmap bitmap;
    // The direct call first proves that the hand-built TIFF is readable, so a failure of
    // LoadFromMemory further down points to the fallback and not to the file.
    ASSERT_TRUE(bitmap.LoadFromMemoryThroughWic(file.data(), file.size()));
    ExpectPattern(bitmap);
    ASSERT_TRUE(bitmap.LoadFromMemory(file.data(), file.size()));
    ExpectPattern(bitmap);
}

TEST(MemoryBitmap, TheImagingComponentRefusesShortOrCorruptBytes) {
    const std::vector<uint8_t> file = PatternPng();
    std::vector<uint8_t> broken = file;
    // A PNG ends with a 12-byte IEND chunk, preceded by the pixel chunk's 4-byte checksum, so the
    // 30th byte from the end is still pixel data.
    broken[broken.size() - 30] ^= 0xFF;  // inside the pixel data, whose checksums then fail
    // Dropping 25 bytes removes IEND, the checksum and the last 9 bytes of pixel data.
    const std::vector<uint8_t> cut(file.begin(), file.end() - 25);
    uint8_t noise[64];
    for (size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
    // The 33-byte case is the 8-byte signature plus a complete IHDR chunk (4 + 4 + 13 + 4), so it
    // is well formed as far as it goes but has no pixels.
    const struct {
        const char* name;
        const void* bytes;
        size_t count;
    } cases[] = {
        {"7 bytes", file.data(), 7},
        {"no bytes", nullptr, 100},
        {"the header only", file.data(), 33},
        {"cut inside the pixels", cut.data(), cut.size()},
        {"a flipped byte", broken.data(), broken.size()},
        {"noise", noise, sizeof noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(nullptr, 2, 2));
        EXPECT_FALSE(bitmap.LoadFromMemoryThroughWic(c.bytes, c.count));
        EXPECT_TRUE(bitmap.IsEmpty());
    }
}

TEST(MemoryBitmap, TheImagingComponentLeavesEachThreadsComAsItWas) {
    const std::vector<uint8_t> file = PatternPng();
    struct Case {
        const char* name;
        bool initialise;
        DWORD model;
    } cases[] = {
        {"no COM", false, 0},
        {"single-threaded", true, COINIT_APARTMENTTHREADED},
        {"multithreaded", true, COINIT_MULTITHREADED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool decoded = false;
        HRESULT after = E_FAIL;
        // COM is initialised per thread, so a new thread gives each case a known starting state.
        std::thread([&] {
            if (c.initialise) {
                // A failed assertion leaves just this lambda; decoded and after then keep their
                // failing values, and the checks after the join report the case too.
                ASSERT_EQ(CoInitializeEx(nullptr, c.model), S_OK);
            }
            MemoryBitmap bitmap;
            decoded = bitmap.LoadFromMemoryThroughWic(file.data(), file.size());
            // S_OK: this asks first, so the call gave COM back; S_FALSE: still the thread's.
            after = CoInitializeEx(nullptr, c.initialise ? c.model : DWORD{COINIT_MULTITHREADED});
            // S_FALSE counts as success and needs its own CoUninitialize, so the thread's first
            // initialisation is balanced separately on the next line.
            if (SUCCEEDED(after)) CoUninitialize();
            if (c.initialise) CoUninitialize();
        }).join();
        EXPECT_TRUE(decoded);
        EXPECT_EQ(after, c.initialise ? S_FALSE : S_OK);
    }
}

TEST(MemoryBitmap, CyclesGiveBackEveryObject) {
    // What the first resource load and the first decode leave for the process must exist before
    // the baseline is counted.
    MemoryBitmap warm;
    warm.LoadResource(kFixtureBitmap);
    warm.Release();
    const std::vector<uint8_t> png = PatternPng();
    // The imaging component's first use loads what it keeps for the process.
    warm.LoadFromMemoryThroughWic(png.data(), png.size());
    warm.Release();
    const auto cycle = [&] {
        MemoryBitmap bitmap, copy, loaded, failed;
        bitmap.Create(nullptr, 20, 10);
        copy.CopyFrom(bitmap);
        // Copying into a holder that is already full has to release the earlier copy.
        copy.CopyBitmap(bitmap.Bitmap());
        loaded.LoadResource(kFixtureBitmap);
        // Sixteen bytes with half a PNG signature and zeros after it make both loading paths fail,
        // so that their clean-up is counted as well.
        const uint8_t bytes[16] = {0x89, 'P', 'N', 'G'};
        failed.LoadFromMemory(bytes, sizeof bytes);
        MemoryBitmap decoded, refused;
        decoded.LoadFromMemoryThroughWic(png.data(), png.size());
        refused.LoadFromMemoryThroughWic(bytes, sizeof bytes);
        MemoryBitmap moved = std::move(bitmap);
        // Move assignment onto a full holder must free the bitmap taken over on the line before.
        moved = std::move(copy);
    };
    // Under Wine the first full round still loads a few objects that stay for the process.
    cycle();
    const GuiResources before = CountGuiResources();
    // An object lost once per round would add 50 to the count.
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_EQ(CountGuiResources(), before);
}
