#pragma once

#include <QImage>

#include <string>

namespace tarvolin {

// Writes the picture as a Windows bitmap through a temporary file that replaces path only once
// it is complete. Returns an empty text, or why the file could not be written.
std::string WriteBitmapFile(const QImage& image, const std::string& path);

} // namespace tarvolin
