/*
 * Checks, stores and edits the settings for forwarding frames to a telemetry server.
 * ForwardingProblem checks enabled settings one field at a time and returns the first complaint.
 * The read and write functions map each field to its own key under forwarding/. The dialog splits
 * the stored URL into an address shown without its password and a masked password field, and
 * Settings joins the two again. accept keeps the dialog open while a problem is found, and
 * AskForForwarding returns settings only when the dialog is accepted.
 */
#include "ui/forward_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

// Reading and writing share these keys; if one is renamed, the value stored under the old name
// goes unread and the default is used.
const QString kEnabledKey = "forwarding/enabled";
const QString kUrlKey = "forwarding/url";
const QString kCallsignKey = "forwarding/callsign";
const QString kLatitudeKey = "forwarding/latitude";
const QString kLongitudeKey = "forwarding/longitude";
const QString kNoradIdKey = "forwarding/noradId";

// Degrees with an optional fraction and the hemisphere, no further than limit from the equator
// or the prime meridian.
bool IsCoordinate(const QString& text, const QString& hemispheres, double limit) {
    // Up to three whole digits, an optional fraction and one capital hemisphere letter with no
    // space between, as in 48.1N; lower case fails here, so Settings upper-cases the coordinates.
    static const QRegularExpression kForm(R"(^(\d{1,3}(?:\.\d+)?)([NSEW])$)");
    const QRegularExpressionMatch match = kForm.match(text);
    // Only the number is checked against the limit, so 90N and 180W pass and 90.5N fails.
    return match.hasMatch() && hemispheres.contains(match.captured(2)) &&
           match.captured(1).toDouble() <= limit;
}

QLineEdit* Field(QWidget* parent, const char* name, const QString& text) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

QString ForwardingProblem(const ForwardingSettings& settings) {
    // Forwarding that is switched off is never checked, so incomplete fields can be kept while it
    // is off.
    if (!settings.enabled) {
        return {};
    }
    // In strict mode a malformed address is invalid rather than repaired; the scheme and a
    // non-empty host are both required, so server.example/telemetry without a scheme fails.
    const QUrl url(settings.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") ||
        url.host().isEmpty()) {
        return "The server address needs to be an http:// or https:// address, e.g. "
               "https://server.example/telemetry.";
    }
    if (settings.callsign.trimmed().isEmpty()) {
        return "Forwarding needs the callsign of the receiving station.";
    }
    if (!IsCoordinate(settings.latitude, "NS", 90)) {
        return "The latitude needs degrees and N or S, e.g. 48.1N.";
    }
    if (!IsCoordinate(settings.longitude, "EW", 180)) {
        return "The longitude needs degrees and E or W, e.g. 11.6E.";
    }
    // One to nine digits with no sign or separators.
    static const QRegularExpression kDigits(R"(^\d{1,9}$)");
    if (!kDigits.match(settings.noradId).hasMatch()) {
        return "The NORAD ID needs to be a number, e.g. 99999.";
    }
    return {};
}

ForwardingSettings ReadForwardingSettings(const QSettings& store) {
    // Each missing key falls back to that field's value in a default-constructed settings object.
    const ForwardingSettings defaults;
    ForwardingSettings settings;
    settings.enabled = store.value(kEnabledKey, defaults.enabled).toBool();
    settings.url = store.value(kUrlKey, defaults.url).toString();
    settings.callsign = store.value(kCallsignKey, defaults.callsign).toString();
    settings.latitude = store.value(kLatitudeKey, defaults.latitude).toString();
    settings.longitude = store.value(kLongitudeKey, defaults.longitude).toString();
    settings.noradId = store.value(kNoradIdKey, defaults.noradId).toString();
    return settings;
}

void WriteForwardingSettings(QSettings& store, const ForwardingSettings& settings) {
    store.setValue(kEnabledKey, settings.enabled);
    store.setValue(kUrlKey, settings.url);
    store.setValue(kCallsignKey, settings.callsign);
    store.setValue(kLatitudeKey, settings.latitude);
    store.setValue(kLongitudeKey, settings.longitude);
    store.setValue(kNoradIdKey, settings.noradId);
}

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

    // The password is shown only in its own masked field; the address field gets the URL with the
    // password removed.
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
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("forwardProblemLabel");
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet("color: #b00000");
    problemLabel_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ForwardDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ForwardDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabledBox_);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
}

ForwardingSettings ForwardDialog::Settings() const {
    ForwardingSettings settings;
    settings.enabled = enabledBox_->isChecked();
    settings.url = urlEdit_->text().trimmed();
    // With an empty password field the address is kept as typed, including any password typed into
    // the address itself.
    if (!passwordEdit_->text().isEmpty()) {
        QUrl url(settings.url);
        // The password is taken as plain text, and the fully encoded form percent-encodes
        // characters such as @ or : so they cannot break the URL.
        url.setPassword(passwordEdit_->text(), QUrl::DecodedMode);
        settings.url = url.toString(QUrl::FullyEncoded);
    }
    settings.callsign = callsignEdit_->text().trimmed();
    // Upper-cased so that 48.1n passes the coordinate check.
    settings.latitude = latitudeEdit_->text().trimmed().toUpper();
    settings.longitude = longitudeEdit_->text().trimmed().toUpper();
    settings.noradId = noradIdEdit_->text().trimmed();
    return settings;
}

void ForwardDialog::accept() {
    // The check runs on the trimmed, joined settings exactly as Settings returns them, so what
    // passes here is what the caller gets.
    const QString problem = ForwardingProblem(Settings());
    problemLabel_->setText(problem);
    // An empty problem hides the label again, so no old complaint stays on screen.
    problemLabel_->setVisible(!problem.isEmpty());
    if (problem.isEmpty()) {
        QDialog::accept();
    }
}

std::optional<ForwardingSettings> AskForForwarding(QWidget* parent,
                                                   const ForwardingSettings& current) {
    ForwardDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Settings();
}

} // namespace tarvolin
