/*
 * Writes a QImage through QSaveFile, which keeps the data in a temporary file until commit
 * replaces path, and turns each failure into a text; an empty text means success.
 */
#include "export/bitmap_writer.h"

#include <QSaveFile>

namespace tarvolin {

std::string WritePictureFile(const QImage& image, const std::string& path, const char* format) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString().toStdString();
    }
    if (!image.save(&file, format)) {
        // cancelWriting keeps the later destruction from committing a half-encoded file; an
        // encoder failure without a file error gets its own text, since errorString would say
        // nothing useful.
        file.cancelWriting();
        return file.error() != QFileDevice::NoError ? file.errorString().toStdString()
                                                    : "the picture could not be encoded";
    }
    if (!file.commit()) {
        return file.errorString().toStdString();
    }
    return {};
}

std::string WriteBitmapFile(const QImage& image, const std::string& path) {
    return WritePictureFile(image, path, "BMP");
}

} // namespace tarvolin
