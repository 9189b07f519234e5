// The screenshot button: the window's client area as a bitmap in the screenshot folder, then
// handed to the outside converter for a PNG, or written as a PNG here when there is none.
#include "ui/exports/screenshot.h"

#include "export/bitmap_writer.h"
#include "export/export_commands.h"
#include "export/export_paths.h"

#include <QFile>

namespace tarvolin {
namespace {

// The outside converter, found on the PATH, as the platform names its program.
#ifdef _WIN32
constexpr const char* kConverterProgram = "nconvert.exe";
#else
constexpr const char* kConverterProgram = "nconvert";
#endif

} // namespace

Screenshot::Screenshot(const ProgramState& state, const UiSeams& seams, std::string imagePath,
                       std::function<QImage()> grab, QWidget* window)
    : QObject(window), state_(state), seams_(seams), imagePath_(std::move(imagePath)),
      grab_(std::move(grab)), window_(window) {}

void Screenshot::Save() {
    if (state_.currentLogPath.empty()) {
        emit Message(std::string(kNoInputFile), {});
        return;
    }
    const QImage picture = grab_();
    const std::string bitmap = BitmapPathFor(imagePath_, state_.currentLogPath);
    const std::string error = IsSameFile(bitmap, state_.currentLogPath)
                                  ? std::string("it is the log itself")
                                  : WriteBitmapFile(picture, bitmap);
    if (!error.empty()) {
        emit Message(bitmap + " could not be written: " + error, bitmap);
        return;
    }
    emit Message(bitmap + " saved", bitmap);
    // The converter gets its options and the path as separate arguments: no shell, no splitting.
    const QStringList arguments{"-out",
                                "png",
                                "-transpcolor",
                                "240",
                                "240",
                                "240",
                                "-colors",
                                "256",
                                "-quiet",
                                "-D",
                                QString::fromStdString(bitmap)};
    if (seams_.startDetached(kConverterProgram, arguments)) {
        const std::string png = PngPathFor(bitmap);
        emit Message(png + " converted and saved", png);
        return;
    }
    WritePngInstead(picture, bitmap);
}

void Screenshot::WritePngInstead(const QImage& picture, const std::string& bitmap) {
    // Without the converter the PNG is written here, and the bitmap removed as the converter's
    // -D would have.
    const std::string png = PngPathFor(bitmap);
    const std::string notFound = std::string(kConverterProgram) + " not found";
    const std::string error = IsSameFile(png, state_.currentLogPath)
                                  ? std::string("it is the log itself")
                                  : WritePictureFile(picture, png, "PNG");
    if (!error.empty()) {
        emit Message(png + " could not be written: " + error + " (" + notFound + "; the bitmap " +
                         bitmap + " stays)",
                     png);
        return;
    }
    QFile::remove(QString::fromStdString(bitmap));
    emit Message(png + " saved (" + notFound + ": the PNG was written without it)", png);
}

} // namespace tarvolin
