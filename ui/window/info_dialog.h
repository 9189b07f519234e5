#pragma once

#include <QDialog>

class QLabel;

namespace tarvolin {

inline constexpr const char* kVersionLine = "Version 0.2    (16 March 2018)";

// The about box: title, version, the maker's lines, a picture and the warranty disclaimer. It is
// modeless and a window of its own: an open Info dialog keeps the program running.
class InfoDialog : public QDialog {
    Q_OBJECT

  public:
    explicit InfoDialog(QWidget* owner);

  private:
    QLabel* versionLabel_ = nullptr;
    QLabel* disclaimerLabel_ = nullptr;
};

} // namespace tarvolin
