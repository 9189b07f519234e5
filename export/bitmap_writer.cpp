#include "export/bitmap_writer.h"

#include <QSaveFile>

namespace tarvolin {

std::string WriteBitmapFile(const QImage& image, const std::string& path) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString().toStdString();
    }
    if (!image.save(&file, "BMP")) {
        file.cancelWriting();
        return file.error() != QFileDevice::NoError ? file.errorString().toStdString()
                                                    : "the picture could not be encoded";
    }
    if (!file.commit()) {
        return file.errorString().toStdString();
    }
    return {};
}

} // namespace tarvolin
