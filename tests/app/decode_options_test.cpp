#include "app/decode_options.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(DecodeOptions, ReadsFlagsRecordNumberAndLogs) {
    std::string error;
    const auto options =
        ParseDecodeOptions({"--csv", "b.kss", "--tlm", "12", "--hex", "--", "--odd.kss"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->csv);
    EXPECT_TRUE(options->hex);
    EXPECT_EQ(options->tlmRecord, 12);
    EXPECT_EQ(options->logs, (std::vector<std::string>{"b.kss", "--odd.kss"}));
    EXPECT_EQ(ParseDecodeOptions({"--tlm=3", "a.kss"}, error)->tlmRecord, 3);
    EXPECT_TRUE(ParseDecodeOptions({"--help"}, error)->help);
}

TEST(DecodeOptions, BadUsageIsRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--csv"},
        {"--bogus", "a.kss"},
        {"a.kss", "--tlm"},
        {"a.kss", "--tlm", "0"},
        {"a.kss", "--tlm", "-3"},
        {"a.kss", "--tlm", "12x"},
        {"a.kss", "--tlm", "99999999999"},
        {""},
        {"--kiss-tcp", "127.0.0.1:8001", "a.kss"},
        {"--kiss-tcp", "127.0.0.1:8001", "--kiss-serial", "/dev/ttyUSB0"},
        {"--record", "r.kss", "a.kss"},
        {"--once", "a.kss"},
        {"--kiss-tcp", ""},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseDecodeOptions(args, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(DecodeOptions, StationValuesAreCheckedAsTheWindowChecksThem) {
    struct Case {
        std::vector<std::string> station;
        std::string error; // empty: accepted
    };
    const Case cases[] = {
        {{"--callsign", "DL0ABC-1", "--lat", "48.1N", "--lon", "122.4W", "--norad", "43000"}, ""},
        {{"--callsign", "DL0ABC", "--lat", "90N", "--lon", "180.0E"}, ""},
        {{"--callsign", "DL0 ABC", "--lat", "1N", "--lon", "1E"},
         "--callsign needs 1 to 20 letters, digits, - and /, e.g. DL0ABC-1, not \"DL0 ABC\""},
        {{"--callsign", "C&x=1", "--lat", "1N", "--lon", "1E"}, "--callsign needs"},
        {{"--callsign", "C", "--lat", "48.1", "--lon", "1E"},
         "--lat needs degrees and N or S, e.g. 48.1N, not \"48.1\""},
        {{"--callsign", "C", "--lat", "90.5N", "--lon", "1E"}, "--lat needs"},
        {{"--callsign", "C", "--lat", "-48.1N", "--lon", "1E"}, "--lat needs"},
        {{"--callsign", "C", "--lat", "1N", "--lon", "11.6N"}, "--lon needs degrees and E or W"},
        {{"--callsign", "C", "--lat", "1N", "--lon", "181W"}, "--lon needs"},
        {{"--callsign", "C", "--lat", "1N", "--lon", "1E", "--norad", "4300a"},
         "--norad needs a number of 1 to 9 digits, e.g. 99999, not \"4300a\""},
        {{"--callsign", "C", "--lat", "1N", "--lon", "1E", "--norad", "1234567890"},
         "--norad needs"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--forward", "https://server.example/t"};
        args.insert(args.end(), c.station.begin(), c.station.end());
        args.emplace_back("a.kss");
        std::string error;
        const auto options = ParseDecodeOptions(args, error);
        EXPECT_EQ(options.has_value(), c.error.empty()) << c.station[1] << " " << c.station[3];
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(DecodeOptions, APasswordComesFromAFileOrTheEnvironmentAndOneWayOnly) {
    testing::TempDir dir;
    testing::WriteBytes(dir / "password",
                        testing::Bytes{'s', '/', '#', '?', '@', ':', '\r', '\n', 'x'});
    testing::WriteBytes(dir / "empty", {});
    const auto parse = [&](const std::string& url, const std::string& file) {
        std::string error;
        std::vector<std::string> args{"--forward", url,     "--callsign", "C",    "--lat",
                                      "1N",        "--lon", "1E",         "a.kss"};
        if (!file.empty()) {
            args.insert(args.begin(), {"--password-file", (dir / file)});
        }
        return *ParseDecodeOptions(args, error);
    };
    std::string error;
    DecodeOptions fromFile = parse("https://me@server.example/t", "password");
    ASSERT_TRUE(TakeForwardPassword(fromFile, nullptr, error)) << error;
    EXPECT_EQ(fromFile.forwardUrl, "https://me:s%2F%23%3F%40%3A@server.example/t");

    DecodeOptions both = parse("https://server.example/t", "password");
    EXPECT_FALSE(TakeForwardPassword(both, "other", error));
    EXPECT_NE(error.find("give the password one way"), std::string::npos) << error;
    DecodeOptions alsoInAddress = parse("https://me:own@server.example/t", "password");
    EXPECT_FALSE(TakeForwardPassword(alsoInAddress, nullptr, error));
    EXPECT_NE(error.find("give the password one way"), std::string::npos) << error;
    for (const std::string file : {"empty", "missing"}) {
        DecodeOptions unreadable = parse("https://server.example/t", file);
        EXPECT_FALSE(TakeForwardPassword(unreadable, nullptr, error)) << file;
        EXPECT_NE(error.find((dir / file)), std::string::npos) << error;
    }
    // At most 4 KiB is read: a first line that does not end within them is no password.
    for (const auto& [length, taken] :
         {std::pair{std::size_t{4095}, true}, std::pair{std::size_t{4096}, false},
          std::pair{std::size_t{100000}, false}}) {
        testing::Bytes line(length, 'p');
        line.push_back('\n');
        testing::WriteBytes(dir / "long", line);
        DecodeOptions fromLongLine = parse("https://server.example/t", "long");
        EXPECT_EQ(TakeForwardPassword(fromLongLine, nullptr, error), taken) << length;
        if (!taken) {
            EXPECT_EQ(error, "--password-file " + dir / "long" +
                                 " is not a password file: its first line is longer than 4096 "
                                 "bytes");
        }
    }
    DecodeOptions fromEnvironment = parse("https://server.example/t", "");
    ASSERT_TRUE(TakeForwardPassword(fromEnvironment, "pw", error)) << error;
    EXPECT_EQ(fromEnvironment.forwardUrl, "https://:pw@server.example/t");

    const std::pair<const char*, bool> addresses[] = {
        {"https://me:pw@server.example/t", true},
        {"https://me:a/b@server.example/t", true},
        {"https://me:1234@server.example/t", true},
        {"https://me@server.example/t", false},
        {"http://server.example:8080/t?by=me@home", false},
        {"https://server.example/t", false},
    };
    for (const auto& [url, holds] : addresses) {
        EXPECT_EQ(AddressHoldsPassword(url), holds) << url;
    }
}

TEST(DecodeOptions, APasswordGoesIntoTheAddressOfForward) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://me@server.example/sids", "https://me:p%40ss%3Aw%2F%20%25@server.example/sids"},
        {"https://server.example:8443", "https://:p%40ss%3Aw%2F%20%25@server.example:8443"},
        {"http://server.example/t?by=me@home#a@b",
         "http://:p%40ss%3Aw%2F%20%25@server.example/t?by=me@home#a@b"},
    };
    for (const auto& [url, withPassword] : cases) {
        std::string error;
        auto options = ParseDecodeOptions(
            {"--forward", url, "--callsign", "C", "--lat", "1N", "--lon", "1E", "a.kss"}, error);
        ASSERT_TRUE(options) << error;
        EXPECT_TRUE(InsertForwardPassword(*options, "p@ss:w/ %", error)) << error;
        EXPECT_EQ(options->forwardUrl, withPassword);
    }

    std::string error;
    auto withoutForward = ParseDecodeOptions({"a.kss"}, error);
    EXPECT_TRUE(InsertForwardPassword(*withoutForward, "pw", error));
    EXPECT_EQ(withoutForward->forwardUrl, "");
    auto own = ParseDecodeOptions({"--forward", "https://me:own@server.example/", "--callsign", "C",
                                   "--lat", "1N", "--lon", "1E", "a.kss"},
                                  error);
    EXPECT_FALSE(InsertForwardPassword(*own, "pw", error));
    EXPECT_EQ(own->forwardUrl, "https://me:own@server.example/");
    EXPECT_NE(error.find("holds a password of its own"), std::string::npos) << error;
}

} // namespace
} // namespace tarvolin
