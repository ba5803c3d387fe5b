/*
 * Pins down the edge behaviour of PointerList, StringList and ByteBuffer: how capacity grows, what
 * out-of-range indexes do, how text splits into lines, and what a resize does to contents and
 * cursors. Each test builds its own containers, so no state passes between tests and their order
 * does not matter. Within a test the steps build on each other, so moving one changes the later
 * expectations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/byte_buffer.h"
#include "foundation/pointer_list.h"
#include "foundation/string_list.h"

namespace {

TEST(PointerList, GrowsByDoublingStepsAfterItsInlineRoom) {
    PointerList list;
    EXPECT_EQ(list.Capacity(), 0);
    // The sum is 1008, so the last append fills the sixth capacity exactly; one more element would
    // trigger another growth and fail the checks below.
    std::vector<int> values(16 + 32 + 64 + 128 + 256 + 512);
    std::vector<int64_t> capacities;
    for (int& value : values) {
        const int64_t before = list.Capacity();
        list.Append(&value);
        if (list.Capacity() != before) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int64_t>{16, 48, 112, 240, 496, 1008}));
    // The step doubles with each growth past 16: 16+32=48, 48+64=112, up to 496+512=1008, leaving
    // 1024 for the next one.
    EXPECT_EQ(list.Step(), 1024);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(list.At(static_cast<int64_t>(i)), &values[i]);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Step(), 32);
}

TEST(PointerList, InsertAndRemoveShiftEntries) {
    int a = 0, b = 0, c = 0;
    PointerList list;
    list.Append(&a);
    // A negative index appends, as does one past the end: the list runs [a,c], [a,b,c], [a,b,c,c].
    list.InsertAt(-1, &c);
    list.InsertAt(1, &b);
    list.InsertAt(99, &c);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.At(0), &a);
    EXPECT_EQ(list.At(1), &b);
    EXPECT_EQ(list.At(2), &c);
    list.RemoveAt(0);
    // Removing at 7 or -1 changes nothing, so three entries remain.
    list.RemoveAt(7);
    list.RemoveAt(-1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0), &b);
    EXPECT_EQ(list.At(5), nullptr);
}

std::vector<std::u16string> Lines(const char16_t* text) {
    StringList list;
    list.SplitLines(text);
    std::vector<std::u16string> lines;
    for (int64_t i = 0; i < list.Count(); ++i) lines.emplace_back(list.At(i)->View());
    return lines;
}

TEST(StringList, SplitLinesAtCarriageReturns) {
    using L = std::vector<std::u16string>;
    // Line feeds after a carriage return are swallowed with it, both of them here, while a lone
    // line feed stays in the text. A final carriage return adds no empty line.
    EXPECT_EQ(Lines(u"a\r\n\nb"), (L{u"a", u"b"}));
    EXPECT_EQ(Lines(u"a\rb\r"), (L{u"a", u"b"}));
    EXPECT_EQ(Lines(u"a\nb"), (L{u"a\nb"}));
    EXPECT_EQ(Lines(u"a\r\rb"), (L{u"a", u"", u"b"}));
    EXPECT_EQ(Lines(u""), L{});
    EXPECT_EQ(Lines(nullptr), L{});
}

TEST(StringList, OwnsCopiesWithTheirTagsAndCopiesDeeply) {
    StringList list;
    list.Append(u"one", 1);
    list.Append(u"three", 3);
    list.InsertAt(1, u"two");
    StringList copy(list);
    list.RemoveAt(0);
    list.Clear();
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.At(0)->View(), u"one");
    EXPECT_EQ(copy.At(0)->Tag(), 1u);
    EXPECT_EQ(copy.At(1)->View(), u"two");
    EXPECT_EQ(copy.At(2)->Tag(), 3u);
    StringList moved(std::move(copy));
    EXPECT_EQ(moved.Count(), 3);
    EXPECT_EQ(copy.Count(), 0);
}

TEST(ByteBuffer, ResizeTakesSizePlusExtraThenOnlyChangesTheSize) {
    ByteBuffer buffer;
    ASSERT_TRUE(buffer.Resize(100, ResizeOptions::Clear, 10));
    EXPECT_EQ(buffer.Size(), 110u);
    EXPECT_EQ(buffer.Capacity(), 110u);
    buffer.SetUsed(90);
    buffer.SetPosition(80);
    const uint8_t* block = buffer.Data();
    ASSERT_TRUE(buffer.Resize(50, ResizeOptions::Keep));
    EXPECT_EQ(buffer.Data(), block);
    EXPECT_EQ(buffer.Size(), 50u);
    EXPECT_EQ(buffer.Capacity(), 110u);
    // Used 90 and position 80 are both cut to the new size, 50.
    EXPECT_EQ(buffer.Used(), 50u);
    EXPECT_EQ(buffer.Position(), 50u);
}

TEST(ByteBuffer, ResizeKeepsWhatFitsAndClearZeroes) {
    ByteBuffer buffer;
    buffer.Assign("abcd", 4);
    EXPECT_EQ(buffer.Used(), 4u);
    ASSERT_TRUE(buffer.Resize(8, ResizeOptions::Keep));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 4), "abcd");
    // Clear wins over Keep for the bytes, but the used count stays 4, so the append lands at
    // offset 4.
    ASSERT_TRUE(buffer.Resize(8, ResizeOptions::Keep | ResizeOptions::Clear));
    for (uint64_t i = 0; i < buffer.Size(); ++i) EXPECT_EQ(buffer.Data()[i], 0);
    EXPECT_TRUE(buffer.AppendBytes("xy", 2));
    EXPECT_EQ(buffer.Used(), 6u);
    EXPECT_EQ(buffer.Data()[4], 'x');
}

TEST(ByteBuffer, FailedAllocationLeavesAnEmptyBuffer) {
    ByteBuffer buffer;
    buffer.Assign("abcd", 4);
    // Half the 64-bit range cannot be allocated; even with Keep, the old four bytes are gone
    // afterwards.
    EXPECT_FALSE(buffer.Resize(~uint64_t{0} / 2, ResizeOptions::Keep));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Used(), 0u);
}

}  // namespace
