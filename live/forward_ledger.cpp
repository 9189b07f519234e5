#include "live/forward_ledger.h"

#include "platform/file_access.h"
#include "platform/user_folders.h"
#include "platform/utf8_path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarvolin {

ForwardLedger::ForwardLedger(std::string path) : path_(std::move(path)) {
    std::ifstream file(PathFromUtf8(path_));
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
    std::filesystem::create_directories(PathFromUtf8(path_).parent_path(), ignored);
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
