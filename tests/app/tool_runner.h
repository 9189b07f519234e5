#pragma once

#include "test_support.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tarvolin {

struct ToolRun {
    int exitCode;
    std::string out, err;
};

// Runs the tool in dir with the given locale, as the given user when uid is not -1.
inline ToolRun RunTool(const testing::TempDir& dir, std::vector<std::string> args,
                       const std::string& locale = "C", int uid = -1) {
    args.insert(args.begin(), TOOL_PATH);
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("LC_ALL", locale.c_str(), 1);
        if (uid != -1 &&
            (::setgid(static_cast<gid_t>(uid)) != 0 || ::setuid(static_cast<uid_t>(uid)) != 0)) {
            ::_exit(126);
        }
        if (::chdir(dir.path().c_str()) != 0) {
            ::_exit(125);
        }
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadText(outPath),
                      testing::ReadText(errPath)};
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

} // namespace tarvolin
