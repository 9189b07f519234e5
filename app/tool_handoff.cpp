/*
 * Replaces this process with the full tool when the options ask for live reception, forwarding or
 * the archive. It looks for the full tool beside its own executable first, then under the
 * build-time path relative to that folder. It runs the first candidate that is executable, with
 * the same argv; any failure is printed and gives status 1.
 */
#include "app/tool_handoff.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tarvolin {
namespace {

// Beside this program in a build tree; installed, in the package's own libexec folder.
constexpr const char* kFullToolName = "tarvolin-decode-full";
constexpr const char* kFullToolInstalled = TARVOLIN_FULL_TOOL_FROM_BINDIR;

std::string OwnFolder() {
    std::array<char, 4096> path{};
    // One byte is kept back so the buffer stays zero-terminated. On failure the folder is empty,
    // which makes both candidates relative to the current folder.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    const std::string self(path.data(), static_cast<std::size_t>(length));
    // The rfind result plus one keeps the trailing slash, e.g. "/usr/bin/tarvolin-decode" gives
    // "/usr/bin/".
    return self.substr(0, self.rfind('/') + 1);
}

} // namespace

std::optional<int> HandOverToFullTool(const DecodeOptions& options, char** argv) {
    if (!options.Live() && options.forwardUrl.empty() && options.archive.empty()) {
        return std::nullopt;
    }
    const std::string folder = OwnFolder();
    std::string tried;
    for (const std::string& path :
         {folder + kFullToolName, folder + kFullToolInstalled + "/" + kFullToolName}) {
        if (access(path.c_str(), X_OK) == 0) {
            // execv returns only when it fails, so the next lines run only then.
            execv(path.c_str(), argv);
            std::fprintf(stderr, "tarvolin-decode: %s could not be started: %s\n", path.c_str(),
                         std::strerror(errno));
            return 1;
        }
        tried += (tried.empty() ? "" : " or ") + path;
    }
    std::fprintf(stderr,
                 "tarvolin-decode: live reception, forwarding and the archive need %s, which is "
                 "missing (reinstall the program)\n",
                 tried.c_str());
    return 1;
}

} // namespace tarvolin
