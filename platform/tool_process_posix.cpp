/*
 * Ignores SIGXFSZ so that an oversized write fails with an error, and returns argv without its
 * first entry.
 */
#include "platform/tool_process.h"

#include <csignal>

namespace tarvolin {

void PrepareToolProcess() {
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> ToolArguments(int argc, char** argv) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

} // namespace tarvolin
