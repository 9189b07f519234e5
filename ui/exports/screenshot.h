#pragma once

#include "core/program_state.h"
#include "ui/common/ui_seams.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <string>

namespace tarvolin {

// The screenshot button: the window's client area as a bitmap named after the log in the
// screenshot folder, then handed to the outside converter for a PNG; where the converter cannot
// be started, the PNG is written here.
class Screenshot : public QObject {
    Q_OBJECT

  public:
    // grab gives the picture of the window as the screenshot shows it.
    Screenshot(const ProgramState& state, const UiSeams& seams, std::string imagePath,
               std::function<QImage()> grab, QWidget* window);

    void Save();
    const std::string& ImagePath() const { return imagePath_; }

  signals:
    void Message(const std::string& text, const std::string& path);

  private:
    void WritePngInstead(const QImage& picture, const std::string& bitmap);

    const ProgramState& state_;
    const UiSeams& seams_;
    std::string imagePath_;
    std::function<QImage()> grab_;
    QWidget* window_;
};

} // namespace tarvolin
