#pragma once

#include <cstdint>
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

// One line (without its line end) of a text log, decoded into a buffer that the caller keeps
// from line to line (no allocation once it is large enough); false when it holds no frame.
// A frame file line gives the frame as a KISS port would hand it, unescaped: command byte 0x00,
// then the AX.25 frame; and its reception time in milliseconds since 1970 UTC.
bool DecodeFrameFileLine(std::string_view line, std::vector<std::uint8_t>& frame,
                         std::int64_t& receivedMs);
// A HEX file line gives the KISS content as it stood in the log (still escaped).
bool DecodeHexFileLine(std::string_view line, std::vector<std::uint8_t>& content);

} // namespace tarvolin
