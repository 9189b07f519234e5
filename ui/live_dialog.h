#pragma once

#include "live/link_target.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSettings;
class QSpinBox;

namespace tarvolin {

// Where a live session in the window takes its frames from and where it records them.
struct LiveSettings {
    bool serial = false;
    QString host = "127.0.0.1";
    int port = 8001;
    QString device;
    int baud = kDefaultBaud;
    QString recordingFolder; // empty: the frames are not recorded
    bool toArchive = false;  // each frame is added to the archive too
    QString archive;         // a SQLite file or a postgresql:// server

    bool operator==(const LiveSettings&) const = default;
};

// The link the settings describe; nothing, with the reason, when they do not describe one.
std::optional<LinkTarget> LiveTarget(const LiveSettings& settings, QString& problem);

// The settings as remembered, the defaults where nothing is; and remembering them.
LiveSettings ReadLiveSettings(const QSettings& store);
void WriteLiveSettings(QSettings& store, const LiveSettings& settings);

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
