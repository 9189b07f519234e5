#pragma once

#include <QImage>

#include <string>

namespace tarvolin {

// Writes the picture in the format Qt's image writers know by this name ("BMP", "PNG") through a
// temporary file that replaces path only once it is complete. Returns an empty text, or why the
// file could not be written.
std::string WritePictureFile(const QImage& image, const std::string& path, const char* format);

// The same as a Windows bitmap.
std::string WriteBitmapFile(const QImage& image, const std::string& path);

} // namespace tarvolin
