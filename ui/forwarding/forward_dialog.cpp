/*
 * Builds the Forward Frames dialog from the current settings and reads it back. The address is
 * split into a field without its password and a masked password field, and Settings() joins them
 * again. accept() runs ForwardingProblem on what the fields hold and closes the dialog only when
 * that finds nothing; otherwise it shows the problem in red beneath the form. AskForForwarding
 * builds the dialog, sets the keychain note, runs it modally, and returns the fields of an
 * accepted dialog or nothing.
 */
#include "ui/forwarding/forward_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

// The object name lets findChild find the field by name. The field is parented to parent, which
// owns and deletes it.
QLineEdit* Field(QWidget* parent, const char* name, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

ForwardDialog::ForwardDialog(const ForwardingSettings& current, QWidget* parent) : QDialog(parent) {
    setObjectName("forwardDialog");
    setWindowTitle("Forward Frames");
    enabledBox_ = new QCheckBox("Forward frames with a reception time to a telemetry server", this);
    enabledBox_->setObjectName("forwardEnabledBox");
    enabledBox_->setChecked(current.enabled);
    auto* note = new QLabel("This applies from the next load on, and at once to a live "
                            "reception: the frames with a reception time are sent once a load "
                            "has been read, and every few seconds while receiving live; none of "
                            "them twice.",
                            this);
    note->setWordWrap(true);

    const QUrl url(current.url);
    urlEdit_ = Field(this, "forwardUrlEdit", url.toString(QUrl::RemovePassword));
    urlEdit_->setPlaceholderText("https://server.example/telemetry");
    passwordEdit_ = Field(this, "forwardPasswordEdit", url.password(QUrl::FullyDecoded));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setPlaceholderText("only if the server needs one");
    callsignEdit_ = Field(this, "forwardCallsignEdit", current.callsign);
    latitudeEdit_ = Field(this, "forwardLatitudeEdit", current.latitude);
    latitudeEdit_->setPlaceholderText("e.g. 48.1N");
    longitudeEdit_ = Field(this, "forwardLongitudeEdit", current.longitude);
    longitudeEdit_->setPlaceholderText("e.g. 11.6E");
    noradIdEdit_ = Field(this, "forwardNoradIdEdit", current.noradId);

    auto* form = new QFormLayout;
    form->addRow("Server &address:", urlEdit_);
    form->addRow("&Password:", passwordEdit_);
    form->addRow("&Callsign:", callsignEdit_);
    form->addRow("&Latitude:", latitudeEdit_);
    form->addRow("L&ongitude:", longitudeEdit_);
    form->addRow("&NORAD ID:", noradIdEdit_);
    // Both labels start hidden and are shown only when they are given non-empty text.
    keychainLabel_ = new QLabel(this);
    keychainLabel_->setObjectName("forwardKeychainLabel");
    keychainLabel_->setWordWrap(true);
    keychainLabel_->hide();
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("forwardProblemLabel");
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet("color: #b00000");
    problemLabel_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through the overridden accept, which may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &ForwardDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ForwardDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabledBox_);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(keychainLabel_);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
}

// Reads the fields afresh on each call. Text is trimmed, and the coordinates are upper-cased, so "
// 48.1n " becomes "48.1N".
ForwardingSettings ForwardDialog::Settings() const {
    ForwardingSettings settings;
    settings.enabled = enabledBox_->isChecked();
    settings.url = urlEdit_->text().trimmed();
    // The address is trimmed before the password from the masked field is put back into it.
    settings.url = UrlWithPassword(settings.url, passwordEdit_->text());
    settings.callsign = callsignEdit_->text().trimmed();
    settings.latitude = latitudeEdit_->text().trimmed().toUpper();
    settings.longitude = longitudeEdit_->text().trimmed().toUpper();
    settings.noradId = noradIdEdit_->text().trimmed();
    return settings;
}

void ForwardDialog::SetKeychainNote(const QString& note) {
    keychainLabel_->setText(note);
    keychainLabel_->setVisible(!note.isEmpty());
}

// On success the label is cleared and hidden before the dialog closes. On a problem the dialog
// stays open with the text shown, so the user can correct it.
void ForwardDialog::accept() {
    const QString problem = ForwardingProblem(Settings());
    problemLabel_->setText(problem);
    problemLabel_->setVisible(!problem.isEmpty());
    if (problem.isEmpty()) {
        QDialog::accept();
    }
}

// The dialog lives on the stack for this call. exec blocks until it closes, and Cancel or closing
// the window gives nullopt.
std::optional<ForwardingSettings>
AskForForwarding(QWidget* parent, const ForwardingSettings& current, const QString& keychainNote) {
    ForwardDialog dialog(current, parent);
    dialog.SetKeychainNote(keychainNote);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Settings();
}

} // namespace tarvolin
