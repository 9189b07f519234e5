/*
 * Builds the Receive Live dialog from a LiveSettings and reads one back. The constructor builds a
 * TCP field group and a serial field group, and ShowKind shows only the one that the radio buttons
 * select. Preset buttons fill the host and port, Browse fills the folder, and the archive row
 * exists only when TARVOLIN_WINDOW_ARCHIVE is set. accept checks what Settings reads from the
 * widgets and keeps the dialog open, with the first problem shown, until they pass.
 * AskForLiveSource runs the dialog modally and returns Settings only when it is accepted.
 */
#include "ui/live/live_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#ifdef TARVOLIN_SERIAL
#include <QSerialPortInfo>
#endif
#include <QSpinBox>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

// The KISS ports the common software modems offer by default.
struct ServerPreset {
    const char* label;
    int port;
};
constexpr ServerPreset kServerPresets[] = {{"&Direwolf (8001)", 8001},
                                           {"&gr-satellites (8100)", 8100}};

// Offered baud rates. The box is editable, so other rates can be typed.
constexpr int kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

LiveDialog::LiveDialog(const LiveSettings& current, QWidget* parent) : QDialog(parent) {
    setObjectName("liveDialog");
    setWindowTitle("Receive Live");

    tcpButton_ = new QRadioButton("KISS server (&TCP)", this);
    tcpButton_->setObjectName("liveTcpButton");
    serialButton_ = new QRadioButton("Se&rial TNC", this);
    serialButton_->setObjectName("liveSerialButton");
    (current.serial ? serialButton_ : tcpButton_)->setChecked(true);
    // The two radio buttons share a parent and exclude each other, so checking either one toggles
    // tcpButton_. That single connection covers both.
    connect(tcpButton_, &QRadioButton::toggled, this, &LiveDialog::ShowKind);

    tcpFields_ = new QWidget(this);
    hostEdit_ = new QLineEdit(current.host, tcpFields_);
    hostEdit_->setObjectName("liveHostEdit");
    portBox_ = new QSpinBox(tcpFields_);
    portBox_->setObjectName("livePortBox");
    // Port numbers outside 1..65535 in the settings are clamped by the spin box.
    portBox_->setRange(1, 65535);
    portBox_->setValue(current.port);
    auto* presets = new QHBoxLayout;
    for (const ServerPreset& preset : kServerPresets) {
        auto* button = new QPushButton(preset.label, tcpFields_);
        // Not an auto-default button, so Enter in a field presses the dialog's Start button rather
        // than a preset.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, preset] {
            hostEdit_->setText("127.0.0.1");
            portBox_->setValue(preset.port);
        });
        presets->addWidget(button);
    }
    presets->addStretch();
    auto* tcpForm = new QFormLayout(tcpFields_);
    tcpForm->setContentsMargins(0, 0, 0, 0);
    tcpForm->addRow("&Host:", hostEdit_);
    tcpForm->addRow("&Port:", portBox_);
    tcpForm->addRow("Presets:", presets);

    serialFields_ = new QWidget(this);
    deviceBox_ = new QComboBox(serialFields_);
    deviceBox_->setObjectName("liveDeviceBox");
    // Editable, so a device that is not listed can be typed.
    deviceBox_->setEditable(true);
#ifdef TARVOLIN_SERIAL
    // The ports are listed once, when the dialog is built.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        deviceBox_->addItem(port.systemLocation());
    }
#else
    serialButton_->setEnabled(false);
    serialButton_->setToolTip("Serial ports are not available in this build");
    // Without serial support, TCP is checked even when the settings asked for serial.
    tcpButton_->setChecked(true);
#endif
    // On an editable box this shows the device even when it is not in the list.
    deviceBox_->setCurrentText(current.device);
    baudBox_ = new QComboBox(serialFields_);
    baudBox_->setObjectName("liveBaudBox");
    baudBox_->setEditable(true);
    for (const int speed : kSpeeds) {
        baudBox_->addItem(QString::number(speed));
    }
    // A baud of 0, which Settings produces for text that is not a number, shows as "0".
    baudBox_->setCurrentText(QString::number(current.baud));
    auto* serialForm = new QFormLayout(serialFields_);
    serialForm->setContentsMargins(0, 0, 0, 0);
    serialForm->addRow("De&vice:", deviceBox_);
    serialForm->addRow("Sp&eed (baud):", baudBox_);

    folderEdit_ = new QLineEdit(current.recordingFolder, this);
    folderEdit_->setObjectName("liveFolderEdit");
    folderEdit_->setPlaceholderText("empty: the frames are not recorded");
    auto* browse = new QPushButton("&Browse…", this);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &LiveDialog::ChooseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderEdit_, 1);
    folderRow->addWidget(browse);
    auto* folderLabel = new QLabel("Record &in:", this);
    folderLabel->setBuddy(folderEdit_);
    auto* folderForm = new QFormLayout;
    folderForm->addRow(folderLabel, folderRow);
#if TARVOLIN_WINDOW_ARCHIVE
    archiveCheck_ = new QCheckBox("&Add each frame to the archive:", this);
    archiveCheck_->setObjectName("liveArchiveCheck");
    archiveCheck_->setChecked(current.toArchive);
    archiveEdit_ = new QLineEdit(current.archive, this);
    archiveEdit_->setObjectName("liveArchiveEdit");
    archiveEdit_->setPlaceholderText("mission.db, or postgresql://user@host/database");
    archiveEdit_->setEnabled(current.toArchive);
    // The archive name can be edited only while its box is checked.
    connect(archiveCheck_, &QCheckBox::toggled, archiveEdit_, &QLineEdit::setEnabled);
    folderForm->addRow(archiveCheck_, archiveEdit_);
#endif
    auto* note = new QLabel("Every frame is appended to a log named after the start time "
                            "(live-YYYYMMDD-HHMM.kss, UTC) as it arrives.",
                            this);
    note->setWordWrap(true);

    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("liveProblemLabel");
    problemLabel_->setWordWrap(true);
    problemLabel_->setStyleSheet("color: #b00000");
    // Hidden until accept finds a problem.
    problemLabel_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The Start button has the accept role, so pressing it leads to the overridden accept and its
    // checks.
    buttons->addButton("&Start", QDialogButtonBox::AcceptRole)->setObjectName("liveStartButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &LiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LiveDialog::reject);

    auto* kinds = new QHBoxLayout;
    kinds->addWidget(tcpButton_);
    kinds->addWidget(serialButton_);
    kinds->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(tcpFields_);
    layout->addWidget(serialFields_);
    layout->addLayout(folderForm);
    layout->addWidget(note);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
    // About 64 average characters wide, enough for the folder row and the note.
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);
    // toggled fires only on changes, so the group that is not in use is hidden here from the
    // start.
    ShowKind();
}

void LiveDialog::ShowKind() {
    const bool serial = serialButton_->isChecked();
    tcpFields_->setVisible(!serial);
    serialFields_->setVisible(serial);
}

void LiveDialog::ChooseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, "Record Live Sessions In", folderEdit_->text());
    if (!folder.isEmpty()) {
        // An empty result means the user cancelled the folder dialog, and the field keeps its
        // text.
        folderEdit_->setText(QDir::toNativeSeparators(folder));
    }
}

LiveSettings LiveDialog::Settings() const {
    LiveSettings settings;
    settings.serial = serialButton_->isChecked();
    settings.host = hostEdit_->text().trimmed();
    settings.port = portBox_->value();
    settings.device = deviceBox_->currentText().trimmed();
    bool ok = false;
    settings.baud = baudBox_->currentText().trimmed().toInt(&ok);
    if (!ok) {
        // Text that is not a number becomes baud 0.
        settings.baud = 0;
    }
    settings.recordingFolder = folderEdit_->text().trimmed();
    // Without the archive row, toArchive and archive keep the values LiveSettings starts with.
    if (archiveCheck_ != nullptr) {
        settings.toArchive = archiveCheck_->isChecked();
        settings.archive = archiveEdit_->text().trimmed();
    }
    return settings;
}

void LiveDialog::accept() {
    const LiveSettings settings = Settings();
    QString problem;
    // The checks run in order, and only the first problem found is shown: LiveTarget's, then the
    // folder's, then the archive's.
    LiveTarget(settings, problem);
    if (problem.isEmpty() && !settings.recordingFolder.isEmpty() &&
        !QDir(settings.recordingFolder).exists()) {
        problem = "The folder " + settings.recordingFolder + " does not exist.";
    }
    if (problem.isEmpty() && settings.toArchive && settings.archive.isEmpty()) {
        problem = "Name the archive: a file, or a postgresql:// server.";
    }
    problemLabel_->setText(problem);
    problemLabel_->setVisible(!problem.isEmpty());
    if (problem.isEmpty()) {
        // The base accept closes the dialog. On a problem the dialog stays open, showing the
        // problem.
        QDialog::accept();
    }
}

std::optional<LiveSettings> AskForLiveSource(QWidget* parent, const LiveSettings& current) {
    LiveDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Settings is read after exec returns, while the dialog still exists.
    return dialog.Settings();
}

} // namespace tarvolin
