#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvolin {

// Logs come as KISS byte streams or as text, one frame a line:
// - frame files: "YYYY-MM-DD HH:MM:SS|HEX", the AX.25 frame (no flags, no checksum) in upper or
//   lower case hex after its reception time in UTC;
// - HEX files as the HEX export writes them: "C0 00 41 C0", the frame's KISS content as it stood
//   in the log (still escaped) between two C0.
enum class LogFormat { Kiss, FrameFile, HexFile };

// A file is text only when its first non-blank line has the shape of one of the two forms
// (a frame line's date need not exist); the text given here may end in the middle of that line
// (the first piece read), in which case the part there must fit. A UTF-8 byte-order mark before
// it is skipped. Everything else is a KISS log.
LogFormat DetectLogFormat(std::string_view start);

// Editors on Windows may start a text file with it.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
std::string_view WithoutByteOrderMark(std::string_view text);

struct TextFrame {
    std::vector<std::uint8_t> content; // KISS content, escaped, command byte first
    std::optional<std::int64_t> receivedMs;
};

// One line (without its line end) of a text log; empty when it holds no frame.
std::optional<TextFrame> ParseFrameFileLine(std::string_view line);
std::optional<TextFrame> ParseHexFileLine(std::string_view line);

} // namespace tarvolin
