#include "live/forward_ledger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tarvolin {

ForwardLedger::ForwardLedger(std::string path) : path_(std::move(path)) {
    std::ifstream file(path_);
    if (!file) {
        if (errno != ENOENT) {
            error_ = path_ + " could not be read: " + std::strerror(errno);
        }
        return;
    }
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) {
            keys_.insert(line);
        }
    }
}

bool ForwardLedger::Add(const std::string& key) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const std::string line = key + "\n";
    const bool written =
        fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
        ::fsync(fd) == 0;
    const int reason = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        error_ = path_ + " could not be written: " + std::strerror(reason);
        return false;
    }
    keys_.insert(key);
    return true;
}

std::string ForwardLedger::DefaultPath() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::string(state) + "/tarvolin/forwarded-frames";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/state/tarvolin/forwarded-frames";
}

} // namespace tarvolin
