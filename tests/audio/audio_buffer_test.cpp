/*
 * Checks who owns a buffer's bytes and how many of them count as audio. A buffer either owns its
 * storage or borrows the caller's, and the tests tell the two apart by comparing addresses, or by
 * changing or freeing the original and reading again. Capacity and valid size are followed
 * separately through assigning, resizing, allocating, copying, moving and resetting, since an
 * operation may change one without the other.
 */
#include "audio/audio_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <utility>
#include <vector>

namespace {

clWaveFormat Pcm(std::uint16_t channels, std::uint16_t bits) {
    clWaveFormat format;
    // Byte rate and block align are passed as 0 and left for Set to fill in; 2 channels of 16 bits
    // come out as 4, which a test below checks.
    format.Set(WaveFormatRecord{1, channels, 8000, 0, 0, bits, 0});
    return format;
}

// Counts up from 1, so in the short buffers used here no byte is 0 and lost or cleared samples
// show up in a comparison.
std::vector<std::uint8_t> Ramp(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

TEST(AudioBuffer, EmptyBufferHasNothing) {
    const clAudioBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.Valid(), 0u);
    EXPECT_FALSE(buffer.IsBorrowed());
    EXPECT_EQ(buffer.Format().Record().wBitsPerSample, 0);
}

TEST(AudioBuffer, AssignBorrowsOrCopies) {
    std::vector<std::uint8_t> bytes = Ramp(64);
    clAudioBuffer borrowing;
    ASSERT_TRUE(borrowing.Assign(static_cast<void*>(bytes.data()), 64, Pcm(2, 16), true));
    EXPECT_TRUE(borrowing.IsBorrowed());
    EXPECT_EQ(borrowing.Data(), bytes.data());
    EXPECT_EQ(borrowing.Valid(), 64u);

    const clAudioBuffer copy(bytes.data(), 64, Pcm(2, 16));
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_NE(copy.Data(), bytes.data());
    EXPECT_EQ(std::vector<std::uint8_t>(copy.Data(), copy.Data() + 64), bytes);
    EXPECT_EQ(copy.Format().Record().nBlockAlign, 4);
}

// With no source bytes the buffer still gets storage of its own, and all 100 bytes count as valid
// at once, ready for the caller to fill.
TEST(AudioBuffer, AssignWithoutBytesMakesRoom) {
    clAudioBuffer buffer;
    ASSERT_TRUE(buffer.Assign(static_cast<void*>(nullptr), 100, Pcm(1, 8), false));
    EXPECT_FALSE(buffer.IsBorrowed());
    EXPECT_NE(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 100u);
    EXPECT_EQ(buffer.Valid(), 100u);
}

// Silence is the middle of the sample range: 0x80 for 8-bit samples, which are unsigned, and 0 for
// the wider signed ones.
struct SilenceCase {
    std::uint16_t bits;
    std::uint8_t silence;
};

class AudioBufferSilence : public testing::TestWithParam<SilenceCase> {};

TEST_P(AudioBufferSilence, ResizeWithClearFillsSilence) {
    clAudioBuffer buffer;
    // The filler 0x55 is silence at no width, so bytes left over from before the resize would be
    // noticed.
    std::vector<std::uint8_t> bytes(48, 0x55);
    buffer.Assign(bytes.data(), 48, Pcm(2, GetParam().bits));
    ASSERT_TRUE(buffer.Resize(96, ResizeOptions::Clear));
    EXPECT_EQ(buffer.Capacity(), 96u);
    // The silence fills the whole capacity but does not count as audio; the valid size starts
    // again at 0.
    EXPECT_EQ(buffer.Valid(), 0u);
    for (std::uint32_t i = 0; i < 96; ++i) ASSERT_EQ(buffer.Data()[i], GetParam().silence) << i;
}

INSTANTIATE_TEST_SUITE_P(Widths, AudioBufferSilence,
                         testing::Values(SilenceCase{8, 0x80}, SilenceCase{16, 0},
                                         SilenceCase{24, 0}, SilenceCase{32, 0}));

TEST(AudioBuffer, ResizeWithKeepTakesBorrowedSamplesIntoOwnStorage) {
    std::vector<std::uint8_t> bytes = Ramp(40);
    clAudioBuffer buffer;
    buffer.Assign(static_cast<void*>(bytes.data()), 40, Pcm(2, 16), true);
    ASSERT_TRUE(buffer.Resize(80, ResizeOptions::Keep));
    EXPECT_FALSE(buffer.IsBorrowed());
    EXPECT_NE(buffer.Data(), bytes.data());
    EXPECT_EQ(buffer.Valid(), 40u);
    // Had the buffer kept the lender's address, the comparison below would now read zeros.
    bytes.assign(40, 0);  // the lender reuses its memory
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 40), Ramp(40));
}

// An owned buffer that grows past its storage, step by step to a megabyte, as the converter's
// output does, moves its samples into the new storage each time.
TEST(AudioBuffer, GrowingWithKeepCarriesOwnedSamplesAcrossNewStorage) {
    clAudioBuffer buffer(Ramp(40).data(), 40, Pcm(2, 16));
    // The first step adds a single byte and the last reaches 1048576; the 40 valid bytes must
    // survive all four, while the capacity follows the requested size exactly.
    for (const std::uint32_t size : {41u, 4096u, 70000u, 1u << 20}) {
        ASSERT_TRUE(buffer.Resize(size, ResizeOptions::Keep));
        EXPECT_EQ(buffer.Capacity(), size);
        ASSERT_EQ(buffer.Valid(), 40u);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 40), Ramp(40)) << size;
    }
}

TEST(AudioBuffer, ResizeWithoutKeepForgetsTheSamples) {
    std::vector<std::uint8_t> bytes = Ramp(40);
    clAudioBuffer buffer;
    buffer.Assign(static_cast<void*>(bytes.data()), 40, Pcm(2, 16), true);
    // Without Keep the borrowed address is given up as well, so the buffer ends with storage of
    // its own and nothing valid in it.
    ASSERT_TRUE(buffer.Resize(80, ResizeOptions::None));
    EXPECT_FALSE(buffer.IsBorrowed());
    EXPECT_EQ(buffer.Valid(), 0u);
}

TEST(AudioBuffer, ShrinkingWithKeepNeverLeavesMoreValidThanCapacity) {
    clAudioBuffer buffer(Ramp(40).data(), 40, Pcm(2, 16));
    ASSERT_TRUE(buffer.Resize(10, ResizeOptions::Keep));
    EXPECT_EQ(buffer.Capacity(), 10u);
    // The valid size is cut from 40 to the new capacity of 10, so a reader going by it stays
    // inside the storage.
    EXPECT_EQ(buffer.Valid(), 10u);
}

// The expected bytes are frames * channels * bits / 8, for example 10 * 6 * 24 / 8 = 180.
struct AllocateCase {
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint32_t frames;
    std::uint32_t bytes;
};

class AudioBufferAllocate : public testing::TestWithParam<AllocateCase> {};

TEST_P(AudioBufferAllocate, RoomForWholeFrames) {
    const AllocateCase& c = GetParam();
    clAudioBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(c.frames, Pcm(c.channels, c.bits)));
    EXPECT_EQ(buffer.Capacity(), c.bytes);
    // Allocating reserves room only; the valid size stays 0 until samples are written and counted.
    EXPECT_EQ(buffer.Valid(), 0u);
    EXPECT_EQ(buffer.Format().Record().nChannels, c.channels);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioBufferAllocate,
                         testing::Values(AllocateCase{2, 16, 100, 400},
                                         AllocateCase{6, 24, 10, 180},
                                         AllocateCase{1, 4, 7, 7},  // under a byte: one each
                                         AllocateCase{8, 64, 3, 192}, AllocateCase{2, 16, 0, 0}));

TEST(AudioBuffer, AllocateRefusesMoreThanFourGigabytes) {
    clAudioBuffer buffer;
    // 2^30 frames of 32 bytes are 2^35 bytes. That product is 0 when cut to 32 bits, so the size
    // has to be worked out in a wider type for the refusal to happen.
    EXPECT_FALSE(buffer.Allocate(0x40000000, Pcm(8, 32)));
}

TEST(AudioBuffer, OwningCopyOutlivesTheOriginal) {
    auto original = std::make_unique<clAudioBuffer>(Ramp(32).data(), 32, Pcm(2, 16));
    const clAudioBuffer copy = *original;
    // Changing the original before freeing it exposes a copy that shares its storage, even if the
    // freed memory were still readable.
    original->Data()[0] = 0xEE;
    original.reset();
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_EQ(copy.Valid(), 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(copy.Data(), copy.Data() + 32), Ramp(32));
}

// Copying a borrowing buffer copies the address, not the samples, so the lender's memory has to
// outlive the copy too.
TEST(AudioBuffer, BorrowingCopySharesTheLentBytes) {
    std::vector<std::uint8_t> bytes = Ramp(32);
    clAudioBuffer original;
    original.Assign(static_cast<void*>(bytes.data()), 32, Pcm(2, 16), true);
    clAudioBuffer copy;
    copy = original;
    EXPECT_TRUE(copy.IsBorrowed());
    EXPECT_EQ(copy.Data(), bytes.data());
}

TEST(AudioBuffer, MoveLeavesTheSourceEmpty) {
    clAudioBuffer source(Ramp(32).data(), 32, Pcm(2, 16));
    const clAudioBuffer target = std::move(source);
    EXPECT_EQ(target.Valid(), 32u);
    // The last ramp byte is 32, which shows that the samples came along with the size.
    EXPECT_EQ(target.Data()[31], 32);
    EXPECT_EQ(source.Capacity(), 0u);  // NOLINT: the moved-from state is specified
    EXPECT_EQ(source.Valid(), 0u);
}

TEST(AudioBuffer, BorrowTakesTheValidBytesAndFormat) {
    clAudioBuffer source(Ramp(32).data(), 32, Pcm(2, 16));
    source.SetValid(20);
    clAudioBuffer view;
    view.Borrow(source);
    EXPECT_EQ(view.Data(), source.Data());
    EXPECT_EQ(view.Valid(), 20u);
    // The view's capacity is the 20 valid bytes and not the source's 32, so the unused rest of the
    // source is out of its reach.
    EXPECT_EQ(view.Capacity(), 20u);
    EXPECT_EQ(view.Format().Record().nChannels, 2);
}

TEST(AudioBuffer, ResetReturnsToEmpty) {
    clAudioBuffer buffer(Ramp(32).data(), 32, Pcm(2, 16));
    buffer.Reset();
    EXPECT_EQ(buffer.Capacity(), 0u);
    EXPECT_EQ(buffer.Valid(), 0u);
    // Reset clears the format together with the bytes, so no old channel count or block align is
    // left to be applied to new data.
    EXPECT_EQ(buffer.Format().Record().nChannels, 0);
    EXPECT_EQ(buffer.Format().Record().nBlockAlign, 0);
}

}  // namespace
