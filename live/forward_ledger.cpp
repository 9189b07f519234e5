#include "live/forward_ledger.h"

#include "platform/file_access.h"
#include "platform/user_folders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarvolin {
namespace {

// Through char8_t, so that Windows takes the path as UTF-8, not in its ANSI code page.
std::filesystem::path FileSystemPath(const std::string& path) {
    return std::u8string(path.begin(), path.end());
}

} // namespace

ForwardLedger::ForwardLedger(std::string path) : path_(std::move(path)) {
    std::ifstream file(FileSystemPath(path_));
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
    std::filesystem::create_directories(FileSystemPath(path_).parent_path(), ignored);
    if (const std::string reason = AppendAndSync(path_, key + "\n"); !reason.empty()) {
        error_ = path_ + " could not be written: " + reason;
        return false;
    }
    keys_.insert(key);
    return true;
}

std::string ForwardLedger::DefaultPath() {
    return UserStateFolder() + "/tarvolin/forwarded-frames";
}

} // namespace tarvolin
