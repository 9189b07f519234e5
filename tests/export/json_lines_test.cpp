// JSON Lines as scripts read them: every line one valid JSON object, whatever the log's path.
#include "export/json_lines.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

// File names are bytes: a path that is not valid UTF-8 still gives a valid JSON string, each
// byte that is not UTF-8 replaced by U+FFFD, and never an exception.
TEST(JsonLines, ALogPathThatIsNotUtf8GetsReplacementCharacters) {
    struct Case {
        std::string path;
        std::string json; // the "log" value as written
    };
    const Case cases[] = {
        {"/data/pass.kss", "\"/data/pass.kss\""},
        {"/data/\xFF\xFEpass.kss", "\"/data/\xEF\xBF\xBD\xEF\xBF\xBDpass.kss\""},
        {"/data/caf\xC3.kss", "\"/data/caf\xEF\xBF\xBD.kss\""},             // cut short
        {"/data/\xC3\xA9t\xC3\xA9.kss", "\"/data/\xC3\xA9t\xC3\xA9.kss\""}, // UTF-8 stays
        {"/data/\"q\"\\.kss", "\"/data/\\\"q\\\"\\\\.kss\""},
    };
    TlmRecord record;
    record.time = 574000000;
    for (const Case& c : cases) {
        std::string line;
        ASSERT_NO_THROW(line = JsonLine(record, 1, c.path)) << c.path;
        EXPECT_TRUE(line.ends_with(",\"log\":" + c.json + "}")) << line;
    }
}

} // namespace
} // namespace tarvolin
