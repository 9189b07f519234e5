#pragma once

#include <cstdint>

namespace tarvolin {

// Names one file whatever path leads to it: its device and inode (on Windows the volume serial
// number and the file index).
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileId&) const = default;
};

} // namespace tarvolin
