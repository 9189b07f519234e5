#pragma once

#include <cstddef>
#include <string_view>

namespace tarvolin {

// The characters that end the folder part of a path; on Windows also the backslash and the colon
// of a drive ("C:pass.kss").
#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "/\\:";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// Where the file name of a path starts: after its last folder separator, or at 0.
inline std::size_t FileNameStart(std::string_view path) {
    const auto separator = path.find_last_of(kFolderSeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace tarvolin
