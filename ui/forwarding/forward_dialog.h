#pragma once

#include "ui/settings/forwarding_settings.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarvolin {

// File > Forward Frames: the settings, taken only when they can be used. The password of the
// address has a field of its own that never shows it.
class ForwardDialog : public QDialog {
    Q_OBJECT

  public:
    ForwardDialog(const ForwardingSettings& current, QWidget* parent = nullptr);

    // The settings as the fields hold them.
    ForwardingSettings Settings() const;

    // Says in a line of its own what became of the password where no keychain keeps it (empty:
    // nothing to say).
    void SetKeychainNote(const QString& note);

    void accept() override;

  private:
    QCheckBox* enabledBox_ = nullptr;
    QLineEdit* urlEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* callsignEdit_ = nullptr;
    QLineEdit* latitudeEdit_ = nullptr;
    QLineEdit* longitudeEdit_ = nullptr;
    QLineEdit* noradIdEdit_ = nullptr;
    QLabel* keychainLabel_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

// Shows the dialog (with the keychain's note, if any); the chosen settings, or nothing when the
// user cancelled.
std::optional<ForwardingSettings> AskForForwarding(QWidget* parent,
                                                   const ForwardingSettings& current,
                                                   const QString& keychainNote = {});

} // namespace tarvolin
