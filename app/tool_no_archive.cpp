/*
 * Refuses the archive in a build made without it: both entry points print the same line and signal
 * a usage error, one through exit status 2, the other through usageError and a null archive.
 */
#include "app/tool_archive.h"

#include <cstdio>

namespace tarvolin {

int RunArchive(const DecodeOptions& /*options*/, const ToolOutput& /*output*/,
               const char* /*usage*/, LimitWatch* /*limits*/) {
    std::fprintf(stderr, "tarvolin-decode: --archive is not available in this build\n");
    return 2;
}

std::unique_ptr<LiveArchive> OpenLiveArchive(const DecodeOptions& /*options*/,
                                             const std::string& /*source*/, const char* /*usage*/,
                                             bool& usageError) {
    std::fprintf(stderr, "tarvolin-decode: --archive is not available in this build\n");
    usageError = true;
    return nullptr;
}

} // namespace tarvolin
