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

} // namespace
} // namespace tarvolin
