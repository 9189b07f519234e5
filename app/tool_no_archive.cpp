#include "app/tool_archive.h"

#include <cstdio>

namespace tarvolin {

int RunArchive(const DecodeOptions& /*options*/, const ToolOutput& /*output*/,
               const char* /*usage*/, LimitWatch* /*limits*/) {
    std::fprintf(stderr, "tarvolin-decode: --archive is not available in this build\n");
    return 2;
}

} // namespace tarvolin
