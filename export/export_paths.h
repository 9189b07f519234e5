#pragma once

#include "platform/file_access.h" // FileIdOf

#include <optional>
#include <string>

namespace tarvolin {

// Export files are named after the log. Only the file name changes, never the folder part, and a
// name that would equal the log's own gets the extension appended instead:
// /data.2018/pass.kss -> /data.2018/pass.csv; pass.2018.kss -> pass.csv; pass.csv -> pass.csv.csv.
std::string CsvPathFor(const std::string& logPath);
std::string TlmPathFor(const std::string& logPath);
// Every ".kss" of the file name becomes ".hex" (day.kss.kss -> day.hex.hex); a name without one,
// such as pass.KSS, gets ".hex" appended.
std::string HexPathFor(const std::string& logPath);
// The screenshot folder prefix joined with the log's file name in which every "kss" became "bmp".
std::string BitmapPathFor(const std::string& imagePath, const std::string& logPath);
// The converter's output as reported: every "bmp" of the bitmap's file name becomes "png".
std::string PngPathFor(const std::string& bitmapPath);

// True when both paths name one existing file.
bool IsSameFile(const std::string& a, const std::string& b);

} // namespace tarvolin
