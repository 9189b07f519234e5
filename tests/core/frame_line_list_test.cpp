#include "core/frame_line_list.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

using testing::Bytes;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 31);
    }
    return bytes;
}

std::string IndependentLine(const Bytes& frame) {
    std::string line = "C0 ";
    line.reserve(3 * frame.size() + 5);
    for (const std::uint8_t byte : frame) {
        line += {"0123456789ABCDEF"[byte / 16], "0123456789ABCDEF"[byte % 16], ' '};
    }
    return line + "C0";
}

// Frame lengths around the steps of the stored length (one, two, three bytes), many more frames
// than one step of the list's index, and frames across its chunks (256 KiB, then 4 MiB).
TEST(FrameLineList, KeepsEveryFrameWhateverItsLength) {
    const std::size_t lengths[] = {0, 1, 127, 128, 300};
    FrameLineList list;
    std::vector<Bytes> frames;
    std::string expected;
    for (std::size_t i = 0; i < 4200; ++i) {
        const std::size_t length = i == 7      ? 16383
                                   : i == 8    ? 16384
                                   : i == 4150 ? 4500000
                                               : lengths[i % 5];
        frames.push_back(Pattern(length, static_cast<std::uint8_t>(i)));
        list.Append(frames.back());
        expected += IndependentLine(frames.back()) + "\r\n";
    }
    ASSERT_EQ(list.Size(), frames.size());
    for (const std::size_t i : {0, 1, 7, 8, 9, 4095, 4096, 4097, 4150, 4151, 4199}) {
        EXPECT_EQ(list.Frame(i), frames[i]) << "frame " << i;
    }
    EXPECT_EQ(list.Line(3), IndependentLine(frames[3]));
    std::string text;
    std::size_t pieces = 0;
    EXPECT_TRUE(list.WriteLines([&](std::string_view piece) {
        text += piece;
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 10u); // a 4.5 MB frame comes as several pieces of text
    EXPECT_TRUE(text == expected);
}

TEST(FrameLineList, WritingStopsWhenTheReceiverSaysSo) {
    FrameLineList list;
    for (int i = 0; i < 100; ++i) {
        list.Append(Pattern(100000, 1));
    }
    int pieces = 0;
    EXPECT_FALSE(list.WriteLines([&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(FrameLineList{}.WriteLines([](std::string_view) { return false; }));
}

} // namespace
} // namespace tarvolin
