#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSettings;

namespace tarvolin {

// Where and as which station the window forwards the frames of a load that carry a reception
// time. The address may hold a user name and password.
struct ForwardingSettings {
    bool enabled = false;
    QString url;
    QString callsign;
    QString latitude;  // e.g. 48.1N
    QString longitude; // e.g. 11.6E
    QString noradId = "99999";

    bool operator==(const ForwardingSettings&) const = default;
};

// Why the settings cannot be used, for the user to read; empty when they can. Settings that are
// switched off are always fine.
QString ForwardingProblem(const ForwardingSettings& settings);

// The settings as remembered, the defaults where nothing is; and remembering them.
ForwardingSettings ReadForwardingSettings(const QSettings& store);
void WriteForwardingSettings(QSettings& store, const ForwardingSettings& settings);

// File > Forward Frames: the settings, taken only when they can be used. The password of the
// address has a field of its own that never shows it.
class ForwardDialog : public QDialog {
    Q_OBJECT

  public:
    ForwardDialog(const ForwardingSettings& current, QWidget* parent = nullptr);

    // The settings as the fields hold them.
    ForwardingSettings Settings() const;

    void accept() override;

  private:
    QCheckBox* enabledBox_ = nullptr;
    QLineEdit* urlEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* callsignEdit_ = nullptr;
    QLineEdit* latitudeEdit_ = nullptr;
    QLineEdit* longitudeEdit_ = nullptr;
    QLineEdit* noradIdEdit_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

// Shows the dialog; the chosen settings, or nothing when the user cancelled.
std::optional<ForwardingSettings> AskForForwarding(QWidget* parent,
                                                   const ForwardingSettings& current);

} // namespace tarvolin
