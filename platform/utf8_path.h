#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvolin {

// The path a UTF-8 text names. Through char8_t, so that Windows takes it as UTF-8, not in its
// ANSI code page.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

// A path as UTF-8 text.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

} // namespace tarvolin
