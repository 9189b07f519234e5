#pragma once

#include "ui/settings/live_settings.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tarvolin {

// File > Receive Live: a KISS server (host and port, with the ports of the common modems at a
// click) or a serial TNC, and the folder the session is recorded in.
class LiveDialog : public QDialog {
    Q_OBJECT

  public:
    LiveDialog(const LiveSettings& current, QWidget* parent = nullptr);

    LiveSettings Settings() const;
    void accept() override;

  private:
    void ShowKind();
    void ChooseFolder();

    QRadioButton* tcpButton_ = nullptr;
    QRadioButton* serialButton_ = nullptr;
    QLineEdit* hostEdit_ = nullptr;
    QSpinBox* portBox_ = nullptr;
    QComboBox* deviceBox_ = nullptr;
    QComboBox* baudBox_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QCheckBox* archiveCheck_ = nullptr;
    QLineEdit* archiveEdit_ = nullptr;
    QLabel* problemLabel_ = nullptr;
    QWidget* tcpFields_ = nullptr;
    QWidget* serialFields_ = nullptr;
};

// Shows the dialog; the chosen settings, or nothing when the user cancelled.
std::optional<LiveSettings> AskForLiveSource(QWidget* parent, const LiveSettings& current);

} // namespace tarvolin
