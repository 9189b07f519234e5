#include "ui/settings/config.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvolin {
namespace {

struct ConfigCase {
    const char* text;
    const char* imagePath;
    bool buttonShown;
};

TEST(Config, LinesKeysAndValues) {
    const ConfigCase cases[] = {
        {"", "/prog/", true},
        {"image_path = /data/Shots/\n", "/data/Shots/", true}, // the value keeps its case
        {"IMAGE_PATH=/data/shots", "/data/shots", true},       // a last line without a line end
        {"IMAGE_PATH=\r\n", "", true},
        {"IMAGE_PATH\n", "/prog/", true},
        {"IMAGE_PATH=/a=b/\n", "/a=b/", true},
        {"screenshot=yes\n", "/prog/", true},
        {"SCREENSHOT=NO\n", "/prog/", false},
        {"SCREENSHOT=1\n", "/prog/", false},
        {"SCREENSHOT=\n", "/prog/", false},
        {"SCREENSHOT= Yes \n", "/prog/", true},
        {"SCREENSHOT=NO\nSCREENSHOT=YES\n", "/prog/", true},
        {"#IMAGE_PATH=/x/\n", "/prog/", true},
        {" #IMAGE_PATH=/x/\n", "/prog/", true}, // an ordinary line whose key is not known
        {"IMAGE_PATH\t=/x/\n", "/prog/", true}, // a tab is not a blank
        {"OTHER=1\n\n  \nimage_path=/y/\n", "/y/", true},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text))); // escaped, so "" shows
        Config config{"/prog/", true};
        ApplyConfigText(c.text, config);
        EXPECT_EQ(config.imagePath, c.imagePath);
        EXPECT_EQ(config.screenshotButtonShown, c.buttonShown);
    }
}

TEST(Config, MissingFileChangesNothing) {
    Config config{"/prog/", true};
    ReadConfig("/nonexistent/conf.ini", config);
    EXPECT_EQ(config.imagePath, "/prog/");
    EXPECT_TRUE(config.screenshotButtonShown);
}

} // namespace
} // namespace tarvolin
