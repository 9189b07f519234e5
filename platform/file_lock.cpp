/*
 * Formats and parses the lock file's one line: the holder's process id, a space, and a program
 * name cut to 64 characters. Parsing accepts only an id of 1 to 20 digits and a name of 1 to 64
 * printable ASCII characters. Anything else gives "another program".
 */
#include "platform/file_lock.h"

#include <cstddef>

namespace tarvolin {
namespace {

constexpr std::size_t kMaxNameLength = 64;

} // namespace

std::string LockHolderText(std::uint64_t processId, const std::string& programName) {
    return std::to_string(processId) + " " + programName.substr(0, kMaxNameLength) + "\n";
}

std::string LockHolderName(const std::string& text) {
    const std::string line = text.substr(0, text.find('\n'));
    const std::size_t blank = line.find(' ');
    const std::string id = line.substr(0, blank);
    const std::string name = blank == std::string::npos ? "" : line.substr(blank + 1);
    const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
    // Twenty digits hold any 64-bit process id.
    bool valid = !id.empty() && id.size() <= 20 && !name.empty() && name.size() <= kMaxNameLength;
    for (const char c : id) {
        valid = valid && c >= '0' && c <= '9';
    }
    for (const char c : name) {
        valid = valid && printable(c);
    }
    return valid ? name + " (process " + id + ")" : "another program";
}

} // namespace tarvolin
