// The ledger of frames forwarded: its keys, the ledger of earlier versions, appends cut short,
// and the names of the ledgers of servers.
#include "live/forward_ledger.h"
#include "live/forward_ledger_name.h"
#include "live/sids_request.h"
#include "platform/file_access.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {
namespace {

const ReceivedFrame kFirst{{0x86, 0xA2, 0x40}, 1725517464123};
const ReceivedFrame kSecond{{0x86, 0xA2, 0xC0, 0xDB, 0x41}, 1725517470000};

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

// Earlier versions kept one ledger for every server, partly in lines of the first form: it is
// honoured for each server, and never written.
TEST(ForwardLedger, TheLedgerOfEarlierVersionsIsHonouredAndLeftAsItIs) {
    testing::TempDir dir;
    const std::string earlier = dir / "forwarded-frames";
    const std::string keptKey = "0123456789abcdef0123456789abcdef";
    // Lines of neither form, among them one cut short, are passed over; the last line has no
    // end of line.
    const std::string text = "not a key\n"
                             "2024-09-05T06:24:24.123Z 86A240\n"
                             "\n"
                             "2024-09-05T06:24:3\n"
                             "0123456789abcdef0123456789abcdef\n"
                             "2024-09-05T06:24:30.000Z 86A2C0DB41";
    testing::WriteBytes(earlier, testing::Bytes(text.begin(), text.end()));
    const auto fileBefore = FileIdOf(earlier);
    ForwardLedger ledger(dir / "forwarded/server", {earlier});
    ASSERT_TRUE(ledger.Loaded()) << ledger.Error();
    for (const std::string& key : {ForwardKey(kFirst), ForwardKey(kSecond), keptKey}) {
        EXPECT_TRUE(ledger.Contains(key)) << key;
    }
    const ReceivedFrame third{{0x01}, 3};
    ASSERT_EQ(ledger.Open("test"), ForwardLedger::Opening::Open) << ledger.Error();
    ASSERT_TRUE(ledger.Add(ForwardKey(third))) << ledger.Error();
    ledger.Close();
    EXPECT_EQ(testing::ReadText(dir / "forwarded/server"), ForwardKey(third) + "\n");
    EXPECT_EQ(testing::ReadText(earlier), text);
    EXPECT_EQ(FileIdOf(earlier), fileBefore);
}

// A full disk may cut an append short: at the next opening the last line is ended, so that the
// next key stands on a line of its own, and a key that lost only its end of line counts.
TEST(ForwardLedger, ALastLineCutShortIsEndedWhenTheLedgerIsOpened) {
    struct Case {
        const char* name;
        std::string tail;
        bool counts;
    };
    const Case cases[] = {
        {"part of a key", ForwardKey(kSecond).substr(0, 12), false},
        {"a key without its end of line", ForwardKey(kSecond), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::string path = dir / "ledger";
        const std::string text = ForwardKey(kFirst) + "\n" + c.tail;
        testing::WriteBytes(path, testing::Bytes(text.begin(), text.end()));
        ForwardLedger ledger(path);
        ASSERT_EQ(ledger.Open("test"), ForwardLedger::Opening::Open) << ledger.Error();
        EXPECT_EQ(testing::ReadText(path), text + "\n");
        const ReceivedFrame third{{0x01}, 3};
        ASSERT_TRUE(ledger.Add(ForwardKey(third))) << ledger.Error();
        ledger.Close();
        EXPECT_EQ(testing::ReadText(path), text + "\n" + ForwardKey(third) + "\n");
        const ForwardLedger again(path);
        EXPECT_TRUE(again.Contains(ForwardKey(kFirst)));
        EXPECT_TRUE(again.Contains(ForwardKey(third)));
        EXPECT_EQ(again.Contains(ForwardKey(kSecond)), c.counts);
    }
}

// A key the disk can take only in part is taken back whole: no torn line is left behind.
TEST(ForwardLedger, AKeyThatDoesNotFitLeavesTheLedgerAsItWas) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    testing::TempDir dir;
    const std::string mountPoint = dir / "small";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    // The ledger's last block has room for 10 bytes; no other block is free.
    const std::string path = mountPoint + "/ledger";
    const std::string text(4096 - 10, '\n');
    testing::WriteBytes(path, testing::Bytes(text.begin(), text.end()));
    testing::WriteBytes(mountPoint + "/filler", testing::Bytes(std::size_t{16} * 1024, 0));
    {
        ForwardLedger ledger(path);
        ASSERT_EQ(ledger.Open("test"), ForwardLedger::Opening::Open) << ledger.Error();
        EXPECT_FALSE(ledger.Add(ForwardKey(kFirst)));
        EXPECT_EQ(ledger.Error(), path + " could not be written: No space left on device");
        EXPECT_FALSE(ledger.Contains(ForwardKey(kFirst)));
    }
    EXPECT_EQ(testing::ReadText(path), text);
    ::umount(mountPoint.c_str());
}

// A ledger that is mostly repeats, torn lines and lines of the first form is rewritten with
// each key once when it is opened; a program that read it before takes in what follows.
TEST(ForwardLedger, ALedgerOfRepeatsIsCompactedWhenOpenedAndStillReadByOthers) {
    testing::TempDir dir;
    const std::string path = dir / "ledger";
    std::vector<std::string> keys;
    std::string text = "2024-09-05T06:24:24.123Z 86A240\n"; // kFirst, in the first form
    keys.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        keys.push_back(ForwardKey({{static_cast<std::uint8_t>(i), 0x01}, 1725517464123 + i}));
    }
    for (int round = 0; round < 3; ++round) {
        for (const std::string& key : keys) {
            text += key + "\n";
        }
        text += "6372efd3\n"; // torn
    }
    testing::WriteBytes(path, testing::Bytes(text.begin(), text.end()));
    ForwardLedger before(path); // another program's, read before the rewrite
    ForwardLedger ledger(path);
    ASSERT_EQ(ledger.Open("test"), ForwardLedger::Opening::Open) << ledger.Error();
    ASSERT_TRUE(ledger.Add(ForwardKey(kSecond))) << ledger.Error();
    ledger.Close();
    const std::string compacted = testing::ReadText(path);
    EXPECT_EQ(compacted.size(), (keys.size() + 2) * 33);
    ForwardLedger other(path);
    other.Refresh();
    before.Refresh();
    for (const ForwardLedger* reader : {&ledger, &other, &before}) {
        EXPECT_EQ(reader->KeyCount(), keys.size() + 2);
        EXPECT_TRUE(reader->Contains(ForwardKey(kFirst)));
        EXPECT_TRUE(reader->Contains(ForwardKey(kSecond)));
        for (const std::string& key : keys) {
            EXPECT_TRUE(reader->Contains(key)) << key;
        }
    }
    // A ledger of distinct keys is left as it is.
    ForwardLedger again(path);
    ASSERT_EQ(again.Open("test"), ForwardLedger::Opening::Open) << again.Error();
    again.Close();
    EXPECT_EQ(testing::ReadText(path), compacted);
}

// Each server address has a ledger of its own; the password, the default port or the case of
// the host do not make another.
TEST(ForwardLedgerName, NamesTheServerAndTellsAddressesApart) {
    const std::string name = ForwardLedgerName("https://telemetry.example.org/sids");
    EXPECT_TRUE(name.starts_with("telemetry.example.org-443-")) << name;
    EXPECT_EQ(name.size(), std::string("telemetry.example.org-443-").size() + 12) << name;
    for (const char* same :
         {"https://me:secret@telemetry.example.org/sids", "https://Telemetry.Example.ORG:443/sids",
          "HTTPS://telemetry.example.org/sids#x"}) {
        EXPECT_EQ(ForwardLedgerName(same), name) << same;
    }
    for (const char* other :
         {"https://telemetry.example.org/test", "http://telemetry.example.org/sids",
          "https://telemetry.example.org:8443/sids", "https://telemetry.example.org/sids?x=1",
          "https://test.example.org/sids"}) {
        EXPECT_NE(ForwardLedgerName(other), name) << other;
    }
    EXPECT_TRUE(ForwardLedgerName("http://[::1]:8080/t").starts_with("--1-8080-"));
}

} // namespace
} // namespace tarvolin
