/*
 * Exercises clByteQueue as a first-in, first-out store of bytes with a read position: Append adds
 * at the end, Take hands out the front, PutBack steps back over taken bytes and Compact moves what
 * is left to the start. The queue either copies a block or borrows its memory, and a borrowed
 * block has to stay alive until Compact has copied the remainder. The input is counting bytes, so
 * a lost, repeated or misplaced byte shows up in the comparison.
 */
#include "audio/byte_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Byte rate and block alignment are passed as zero; the expectations in these tests count bytes,
// not frames.
clWaveFormat Pcm(std::uint16_t channels, std::uint16_t bits) {
    clWaveFormat format;
    format.Set(WaveFormatRecord{1, channels, 8000, 0, 0, bits, 0});
    return format;
}

// Bytes first, first + 1, ... so that every position of a stream is recognisable.
std::vector<std::uint8_t> Ramp(std::size_t size, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(size);
    // The counter is a single byte and wraps from 255 to 0. Position 300 of a ramp from 0
    // therefore holds 44, which is why later expectations start at 300 % 256.
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<std::uint8_t> Bytes(const clAudioBuffer& buffer) {
    return {buffer.Data(), buffer.Data() + buffer.Valid()};
}

std::vector<std::uint8_t> Queued(const clByteQueue& queue) {
    return {queue.Front(), queue.Front() + queue.Available()};
}

TEST(ByteQueue, TakeEverything) {
    clByteQueue queue;
    // The vector and the buffer both die at the end of this statement, so an append without the
    // borrow flag must leave the queue with its own copy.
    queue.Append(clAudioBuffer(Ramp(1000).data(), 1000, Pcm(2, 16)));
    clAudioBuffer& taken = queue.Take(clByteQueue::kEverything);
    EXPECT_EQ(Bytes(taken), Ramp(1000));
    EXPECT_TRUE(taken.IsBorrowed());
    EXPECT_EQ(taken.Format().Record().nChannels, 2);
    EXPECT_EQ(queue.Available(), 0u);
}

TEST(ByteQueue, TakePartLeavesTheRestInPlace) {
    clByteQueue queue;
    queue.Append(clAudioBuffer(Ramp(1000).data(), 1000, Pcm(2, 16)));
    EXPECT_EQ(Bytes(queue.Take(300)), Ramp(300));
    EXPECT_EQ(queue.Available(), 700u);
    EXPECT_EQ(queue.ReadPosition(), 300u);
    EXPECT_EQ(Queued(queue), Ramp(700, 300 % 256));
}

TEST(ByteQueue, BorrowsWhenEmptyAndCompactCopiesOnlyWhatIsLeft) {
    auto lent = std::make_unique<clAudioBuffer>(Ramp(600).data(), 600, Pcm(2, 16));
    clByteQueue queue;
    queue.Append(*lent, true);
    EXPECT_TRUE(queue.IsBorrowed());
    EXPECT_EQ(queue.Front(), lent->Data());

    // 200 of the 600 bytes remain, starting with value 400 % 256 = 144. Compacting has to copy
    // them into the queue's own storage before the lender is destroyed.
    queue.Take(400);
    queue.Compact(0);
    EXPECT_FALSE(queue.IsBorrowed());
    EXPECT_EQ(queue.ReadPosition(), 0u);
    lent.reset();  // the queue must not refer to it any more
    EXPECT_EQ(Queued(queue), Ramp(200, 400 % 256));
}

// The remainder ends with value 43 and the new block starts with 200, so the seam between them is
// visible in the comparison.
TEST(ByteQueue, AppendToARemainderMovesItToTheFront) {
    clByteQueue queue;
    queue.Append(clAudioBuffer(Ramp(300).data(), 300, Pcm(1, 8)));
    queue.Take(100);
    ASSERT_EQ(queue.Available(), 200u);
    ASSERT_EQ(queue.ReadPosition(), 100u);

    clAudioBuffer more(Ramp(500, 200).data(), 500, Pcm(1, 8));
    queue.Append(more, true);  // borrowing is only for an empty queue
    EXPECT_FALSE(queue.IsBorrowed());
    EXPECT_EQ(queue.ReadPosition(), 0u);
    ASSERT_EQ(queue.Available(), 700u);
    std::vector<std::uint8_t> expected = Ramp(200, 100);
    const std::vector<std::uint8_t> tail = Ramp(500, 200);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Queued(queue), expected);
}

TEST(ByteQueue, CompactOnEmptyQueueDoesNothing) {
    clByteQueue queue;
    queue.Compact(100);
    EXPECT_EQ(queue.Available(), 0u);
    EXPECT_EQ(queue.ReadPosition(), 0u);
    EXPECT_FALSE(queue.IsBorrowed());
}

TEST(ByteQueue, FormatComesFromBuffersThatHaveOne) {
    clByteQueue queue;
    queue.Append(clAudioBuffer(Ramp(8).data(), 8, Pcm(2, 16)));
    // A buffer with an empty format still adds its bytes but must not wipe out the format already
    // known.
    queue.Append(clAudioBuffer(Ramp(8).data(), 8, clWaveFormat()));
    EXPECT_EQ(queue.Format().Record().wBitsPerSample, 16);
    EXPECT_EQ(queue.Available(), 16u);
}

TEST(ByteQueue, PutBackReturnsTakenBytes) {
    clByteQueue queue;
    queue.Append(clAudioBuffer(Ramp(100).data(), 100, Pcm(1, 8)));
    queue.Take(60);
    // Only 60 bytes were taken, so 61 can't be returned, and the refusal must change nothing.
    // Putting back 10 then leaves 40 + 10 = 50 bytes, the first with value 50.
    EXPECT_FALSE(queue.PutBack(61));
    ASSERT_TRUE(queue.PutBack(10));
    EXPECT_EQ(queue.Available(), 50u);
    EXPECT_EQ(Queued(queue), Ramp(50, 50));
}

// A stage's use across calls: each block is lent, whole 6-byte frames are taken, the rest is
// compacted before the block goes away. The frames taken must form the original stream.
TEST(ByteQueue, StreamsAcrossBorrowedBlocks) {
    const std::vector<std::uint8_t> stream = Ramp(1000, 7);
    // The sizes add up to 1000 and include an empty block and blocks shorter than a frame, so
    // frames straddle block borders.
    const std::uint32_t blockSizes[] = {5, 1, 13, 0, 200, 3, 64, 301, 2, 411};
    clByteQueue queue;
    std::vector<std::uint8_t> out;
    std::uint32_t offset = 0;
    for (std::uint32_t size : blockSizes) {
        auto block = std::make_unique<clAudioBuffer>(stream.data() + offset, size, Pcm(3, 16));
        offset += size;
        queue.Append(*block, true);
        // The integer division rounds down to whole frames of 3 channels at 2 bytes. After the
        // blocks of 5 and 1 bytes it takes 0 and then 6; of the next 13 it takes 12 and leaves 1.
        // Bytes copies the result before Compact may move the memory.
        const std::vector<std::uint8_t> frames = Bytes(queue.Take(queue.Available() / 6 * 6));
        out.insert(out.end(), frames.begin(), frames.end());
        queue.Compact(0);
        EXPECT_FALSE(queue.IsBorrowed());
    }
    ASSERT_EQ(offset, stream.size());
    EXPECT_EQ(out.size(), 996u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), stream.begin()));
    EXPECT_EQ(Queued(queue), std::vector<std::uint8_t>(stream.end() - 4, stream.end()));
}

TEST(ByteQueue, ClearForgetsTheBytes) {
    clByteQueue queue;
    queue.Append(clAudioBuffer(Ramp(100).data(), 100, Pcm(1, 8)));
    queue.Take(10);
    queue.Clear();
    EXPECT_EQ(queue.Available(), 0u);
    EXPECT_EQ(queue.ReadPosition(), 0u);
    // Asking an empty queue for everything must give an empty buffer.
    EXPECT_EQ(queue.Take(clByteQueue::kEverything).Valid(), 0u);
}

}  // namespace
