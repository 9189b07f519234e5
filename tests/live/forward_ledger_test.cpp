// The ledger of frames forwarded: its keys, the ledgers of the first form, appends.
#include "live/forward_ledger.h"
#include "live/sids_request.h"
#include "platform/file_access.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvolin {
namespace {

const ReceivedFrame kFirst{{0x86, 0xA2, 0x40}, 1725517464123};
const ReceivedFrame kSecond{{0x86, 0xA2, 0xC0, 0xDB, 0x41}, 1725517470000};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A key never changes between versions: a changed key would send every frame once more.
TEST(ForwardKey, IsTheHashOfTheTimeAndTheBytes) {
    struct Row {
        const char* name;
        ReceivedFrame frame;
        const char* key;
    };
    const Row rows[] = {
        {"a frame", kFirst, "6372efd31a70a81dce2b638bc268c999"},
        {"no bytes", {{}, kFirst.receivedMs}, "bfa6de9ed660eb492810ce165306035b"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ForwardKey(row.frame), row.key) << row.name;
    }
    const ReceivedFrame otherFrames[] = {
        {kFirst.bytes, kFirst.receivedMs + 1},
        {{0x86, 0xA2, 0x41}, kFirst.receivedMs},
        {{0x86, 0xA2, 0x40, 0x00}, kFirst.receivedMs},
    };
    for (const ReceivedFrame& other : otherFrames) {
        EXPECT_NE(ForwardKey(other), ForwardKey(kFirst));
    }
}

TEST(ForwardLedger, ALedgerOfTheFirstFormIsRewrittenInKeysOnce) {
    testing::TempDir dir;
    const std::string path = dir / "forwarded-frames";
    const std::string keptKey = "0123456789abcdef0123456789abcdef";
    // Lines of neither form, among them one cut short, are passed over; the last line has no
    // end of line.
    const std::string firstForm = "not a key\n"
                                  "2024-09-05T06:24:24.123Z 86A240\n"
                                  "\n"
                                  "2024-09-05T06:24:3\n"
                                  "0123456789abcdef0123456789abcdef\n"
                                  "2024-09-05T06:24:30.000Z 86A2C0DB41";
    testing::WriteBytes(path, testing::Bytes(firstForm.begin(), firstForm.end()));
    const ForwardLedger ledger(path);
    ASSERT_TRUE(ledger.Loaded()) << ledger.Error();
    EXPECT_TRUE(ledger.Contains(ForwardKey(kFirst)));
    EXPECT_TRUE(ledger.Contains(ForwardKey(kSecond)));
    EXPECT_TRUE(ledger.Contains(keptKey));
    const std::string rewritten = testing::ReadText(path);
    const std::vector<std::string> expected{ForwardKey(kFirst), keptKey, ForwardKey(kSecond)};
    EXPECT_EQ(Lines(rewritten), expected);
    EXPECT_EQ(rewritten.back(), '\n');

    // Read again, it gives the same keys and stays the file it is.
    const auto fileBefore = FileIdOf(path);
    const ForwardLedger again(path);
    for (const std::string& key : expected) {
        EXPECT_TRUE(again.Contains(key)) << key;
    }
    EXPECT_EQ(FileIdOf(path), fileBefore);
    EXPECT_EQ(testing::ReadText(path), rewritten);
}

TEST(ForwardLedger, AKeyAddedAfterALineCutShortStandsOnItsOwnLine) {
    testing::TempDir dir;
    const std::string path = dir / "forwarded-frames";
    const std::string text = ForwardKey(kFirst) + "\n6372efd31a70"; // an append cut short
    testing::WriteBytes(path, testing::Bytes(text.begin(), text.end()));
    ForwardLedger ledger(path);
    ASSERT_TRUE(ledger.Add(ForwardKey(kSecond))) << ledger.Error();
    const ReceivedFrame third{{0x01}, 3};
    ASSERT_TRUE(ledger.Add(ForwardKey(third))) << ledger.Error();
    EXPECT_EQ(testing::ReadText(path),
              text + "\n" + ForwardKey(kSecond) + "\n" + ForwardKey(third) + "\n");
    const ForwardLedger again(path);
    for (const ReceivedFrame& frame : {kFirst, kSecond, third}) {
        EXPECT_TRUE(again.Contains(ForwardKey(frame)));
    }
}

} // namespace
} // namespace tarvolin
