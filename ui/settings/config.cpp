/*
 * Parses conf.ini text into a Config. ApplyConfigText splits the text at each '\n' and drops a
 * trailing '\r'. ApplyLine trims the key and value, upper-cases the key and sets the matching
 * field. ReadConfig reads at most 1 MiB of the file as raw bytes and passes it on.
 */
#include "ui/settings/config.h"

#include "platform/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace tarvolin {
namespace {

// Only spaces are trimmed, not tabs. Text made only of spaces gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    // Each char goes through unsigned char so that a byte above 127 reaches std::toupper as a
    // valid non-negative value.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

void ApplyLine(std::string_view line, Config& config) {
    // Only a '#' in the first column marks a comment. "  # x=1" has a blank first, so it is parsed
    // as key "# X".
    if (line.empty() || line.front() == '#') {
        return;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return;
    }
    const std::string key = Upper(TrimBlanks(line.substr(0, equals)));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (key == "IMAGE_PATH") {
        config.imagePath = value;
    } else if (key == "SCREENSHOT") {
        config.screenshotButtonShown = Upper(value) == "YES";
    }
}

} // namespace

void ApplyConfigText(std::string_view text, Config& config) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Lets files with Windows line endings give the same values.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ApplyLine(line, config);
        // A last line without '\n' is applied and then ends the loop. A text that ends in '\n'
        // becomes empty after the prefix is removed.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

void ReadConfig(const std::string& path, Config& config) {
    // A settings file is small; reading at most this much keeps a wrong file from stalling
    // start-up.
    constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    if (!file) {
        return;
    }
    std::string text(kMaxConfigBytes, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount is the number of bytes actually read, so a short file shrinks the buffer to its size
    // and a longer one is cut at 1 MiB.
    text.resize(static_cast<std::size_t>(file.gcount()));
    ApplyConfigText(text, config);
}

} // namespace tarvolin
