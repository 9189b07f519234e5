// The screenshot button: the window's client area as a bitmap beside the screenshot folder, then
// handed to the outside converter for a PNG.
#include "ui/main_window.h"

#include "export/bitmap_writer.h"
#include "export/export_commands.h"
#include "export/export_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace tarvolin {
namespace {

// The outside converter, found on the PATH.
#ifdef _WIN32
constexpr const char* kConverterProgram = "nconvert.exe";
#else
constexpr const char* kConverterProgram = "nconvert";
#endif

} // namespace

void MainWindow::SaveScreenshot() {
    if (HoldWhileReading(&MainWindow::SaveScreenshot)) {
        return;
    }
    if (state_.currentLogPath.empty()) {
        SetStatus(std::string(kNoInputFile));
        return;
    }
    const bool buttonHidden = screenshotButton_->isHidden(); // conf.ini may hide it
    barsCheckBox_->hide();
    screenshotButton_->hide();
    QApplication::processEvents();
    const QImage picture = centralWidget()->grab().toImage();
    const std::string bitmap = BitmapPathFor(config_.imagePath, state_.currentLogPath);
    const std::string error = IsSameFile(bitmap, state_.currentLogPath)
                                  ? std::string("it is the log itself")
                                  : WriteBitmapFile(picture, bitmap);
    barsCheckBox_->show();
    screenshotButton_->setHidden(buttonHidden);
    if (!error.empty()) {
        SetStatus(bitmap + " could not be written: " + error, bitmap);
        return;
    }
    SetStatus(bitmap + " saved", bitmap);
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
    if (!seams_.startDetached(kConverterProgram, arguments)) {
        seams_.showMessage(this, "Error", "nconvert.exe not found", QMessageBox::Information);
        return;
    }
    const std::string png = PngPathFor(bitmap);
    SetStatus(png + " converted and saved", png);
}

} // namespace tarvolin
