#pragma once

#include "test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvolin {

struct ToolRun {
    int exitCode; // -1 when it did not exit by itself
    std::string out, err;
    int signal = 0; // the signal that ended it, if any
};

struct ToolRunOptions {
    std::string locale = "C";
    int uid = -1;                     // run as this user when not -1
    std::string stdoutPath;           // standard output goes here instead of being captured
    long long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes when not -1
    long long addressSpaceLimit = -1; // RLIMIT_AS in bytes when not -1
    int interruptSignal = 0;          // sent once interruptWhen(pid) is true
    std::function<bool(pid_t)> interruptWhen;
    std::chrono::seconds timeout{60};      // a tool still running then is killed: a hang fails
    std::vector<std::string> enterFolders; // entered one by one below dir before the start
    std::vector<std::pair<std::string, std::string>> environment; // set for the tool alone
    std::string program = TOOL_PATH; // the tool's program (a copy of it elsewhere, say)
};

// Runs the tool in dir, as a user would from a shell in that folder.
inline ToolRun RunTool(const testing::TempDir& dir, std::vector<std::string> args,
                       const ToolRunOptions& options) {
    args.insert(args.begin(), options.program);
    const std::string outPath = dir / "stdout.txt";
    const std::string errPath = dir / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string target = options.stdoutPath.empty() ? outPath : options.stdoutPath;
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("LC_ALL", options.locale.c_str(), 1);
        for (const auto& [name, value] : options.environment) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        for (const auto& [resource, bytes] : {std::pair{RLIMIT_FSIZE, options.fileSizeLimit},
                                              std::pair{RLIMIT_AS, options.addressSpaceLimit}}) {
            if (bytes >= 0) {
                const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
                ::setrlimit(resource, &limit);
            }
        }
        if (options.uid != -1 && (::setgid(static_cast<gid_t>(options.uid)) != 0 ||
                                  ::setuid(static_cast<uid_t>(options.uid)) != 0)) {
            ::_exit(126);
        }
        if (::chdir(dir.Path().c_str()) != 0) {
            ::_exit(125);
        }
        for (const std::string& folder : options.enterFolders) {
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(125);
            }
        }
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    bool interrupted = options.interruptSignal == 0;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        const auto ran = std::chrono::steady_clock::now() - start;
        if (!interrupted && options.interruptWhen(child)) {
            ::kill(child, options.interruptSignal);
            interrupted = true;
        }
        if (ran >= options.timeout) {
            ::kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::ReadText(outPath),
                testing::ReadText(errPath), WIFSIGNALED(status) ? WTERMSIG(status) : 0};
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

inline ToolRun RunTool(const testing::TempDir& dir, std::vector<std::string> args,
                       const std::string& locale = "C", int uid = -1) {
    ToolRunOptions options;
    options.locale = locale;
    options.uid = uid;
    return RunTool(dir, std::move(args), options);
}

} // namespace tarvolin
