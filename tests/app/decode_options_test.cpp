#include "app/decode_options.h"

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
