/*
 * Derives export file names from a log path by changing only the part after the folder, which
 * FileNameStart locates, and avoids a result equal to the log by appending the extension.
 * IsSameFile compares two paths first as text, then by file id.
 */
#include "export/export_paths.h"

#include "platform/path_names.h"

#include <string_view>

namespace tarvolin {
namespace {

struct SplitPath {
    std::string folder; // with its closing separator, or empty
    std::string name;
};

SplitPath Split(const std::string& path) {
    const std::size_t name = FileNameStart(path);
    return {path.substr(0, name), path.substr(name)};
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is never scanned again; from
    // "kss" to "bmp", kss.kss becomes bmp.bmp.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string CutAtFirstDot(const std::string& logPath, const char* extension) {
    const SplitPath split = Split(logPath);
    // The first dot of the name is cut, not the last, so pass.2018.kss gives pass; a name like
    // .kss leaves an empty stem and gives the folder plus ".csv".
    const auto dot = split.name.find('.');
    std::string path = dot == std::string::npos
                           ? logPath + extension
                           : split.folder + split.name.substr(0, dot) + extension;
    // pass.csv cuts to pass.csv, which equals the log, so the result is pass.csv.csv.
    return path == logPath ? logPath + extension : path;
}

} // namespace

std::string CsvPathFor(const std::string& logPath) {
    return CutAtFirstDot(logPath, ".csv");
}

std::string TlmPathFor(const std::string& logPath) {
    return CutAtFirstDot(logPath, ".tlm");
}

std::string HexPathFor(const std::string& logPath) {
    const SplitPath split = Split(logPath);
    // Only ".kss" with its dot and in lower case matches.
    const std::string path = split.folder + ReplaceAll(split.name, ".kss", ".hex");
    return path == logPath ? logPath + ".hex" : path;
}

std::string BitmapPathFor(const std::string& imagePath, const std::string& logPath) {
    const std::string name = Split(logPath).name;
    // Here "kss" matches anywhere in the name, as in kssday.kss -> bmpday.bmp; imagePath is
    // prefixed as given, with no separator added.
    const std::string bitmapName = ReplaceAll(name, "kss", "bmp");
    const std::string path = imagePath + (bitmapName == name ? name + ".bmp" : bitmapName);
    return path == logPath ? logPath + ".bmp" : path;
}

std::string PngPathFor(const std::string& bitmapPath) {
    const SplitPath split = Split(bitmapPath);
    // Unlike the others, there is no check against an equal name; a name without "bmp" is returned
    // unchanged.
    return split.folder + ReplaceAll(split.name, "bmp", "png");
}

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    const auto first = FileIdOf(a);
    // When the first path has no id the answer is false, so two paths that both lack an id match
    // only by text.
    return first && first == FileIdOf(b);
}

} // namespace tarvolin
