#include "export/export_paths.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

struct PathCase {
    std::string log, csv, hex;
};

TEST(ExportPaths, OnlyTheFileNameChangesAndNeverIntoTheLogItself) {
    const PathCase cases[] = {
        {"/logs/pass.kss", "/logs/pass.csv", "/logs/pass.hex"},
        {"/logs/pass.2018.kss", "/logs/pass.csv", "/logs/pass.2018.hex"},
        {"/data.2018/pass.kss", "/data.2018/pass.csv", "/data.2018/pass.hex"},
        {"/x.kss/pass.kss", "/x.kss/pass.csv", "/x.kss/pass.hex"},
        {"/logs/day.kss.kss", "/logs/day.csv", "/logs/day.hex.hex"},
        {"/logs/pass.KSS", "/logs/pass.csv", "/logs/pass.KSS.hex"},
        {"/logs/pass", "/logs/pass.csv", "/logs/pass.hex"},
        {"/logs/pass.csv", "/logs/pass.csv.csv", "/logs/pass.csv.hex"},
        {"/logs/pass.txt", "/logs/pass.csv", "/logs/pass.txt.hex"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(CsvPathFor(c.log), c.csv) << c.log;
        EXPECT_EQ(HexPathFor(c.log), c.hex) << c.log;
        EXPECT_NE(TlmPathFor(c.log), c.log);
    }
    EXPECT_EQ(TlmPathFor("/logs/pass.kss"), "/logs/pass.tlm");
    EXPECT_EQ(TlmPathFor("/logs/pass.tlm"), "/logs/pass.tlm.tlm");
}

TEST(ExportPaths, BitmapJoinsTheFolderPrefixAndReplacesKssInTheFileNameOnly) {
    const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
        {"/prog/", "/logs/pass1.kss", "/prog/pass1.bmp", "/prog/pass1.png"},
        {"/prog/", "/logs/kss_pass1.kss", "/prog/bmp_pass1.bmp", "/prog/png_pass1.png"},
        {"/kss/shots/", "/logs/pass1.kss", "/kss/shots/pass1.bmp", "/kss/shots/pass1.png"},
        {"/SHOTS", "/logs/pass1.kss", "/SHOTSpass1.bmp", "/SHOTSpass1.png"},
        {"/logs/", "/logs/pass1.txt", "/logs/pass1.txt.bmp", "/logs/pass1.txt.png"},
        {"/logs/", "/logs/pass1", "/logs/pass1.bmp", "/logs/pass1.png"},
    };
    for (const auto& [imagePath, log, bitmap, png] : cases) {
        EXPECT_EQ(BitmapPathFor(imagePath, log), bitmap) << log;
        EXPECT_EQ(PngPathFor(BitmapPathFor(imagePath, log)), png) << log;
    }
}

} // namespace
} // namespace tarvolin
