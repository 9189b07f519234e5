/*
 * Builds and checks the dialog that names an archive and then, depending on the purpose, either a
 * range of samples to open or the station that received the logs being added. The constructor
 * fills the widgets from the current choice. Choice reads them back into a copy of that choice.
 * accept keeps the dialog open, with the reason shown in a red label, while the location is empty
 * or a Between range starts after it ends. A password typed into a server's address is moved into
 * a masked field when editing ends, and it goes back into the address only in the choice Choice
 * returns.
 */
#include "ui/archive/archive_dialog.h"

#include "archive/archive_store.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tarvolin {
namespace {

// Keeps and shows the value in UTC, so the range set here is not shifted by the local time zone;
// the calendar popup lets a date be picked rather than typed.
QDateTimeEdit* UtcEdit(const QDateTime& shown, const QString& name, QWidget* parent) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss 'UTC'");
    edit->setCalendarPopup(true);
    edit->setDateTime(shown);
    return edit;
}

} // namespace

// Only Open builds the range widgets, and only the other purpose builds the station field; the
// unused pointers stay null, which is why ShowRange is wired only for Open and Choice branches on
// purpose_.
ArchiveDialog::ArchiveDialog(const ArchiveChoice& current, ArchivePurpose purpose, QWidget* parent)
    : QDialog(parent), purpose_(purpose), current_(current) {
    setObjectName("archiveDialog");
    setWindowTitle(purpose == ArchivePurpose::Open ? "Open Archive" : "Add Logs to Archive");
    auto* form = new QFormLayout;

    locationEdit_ = new QLineEdit(current.location, this);
    locationEdit_->setObjectName("archiveLocationEdit");
    locationEdit_->setPlaceholderText("mission.db, or postgresql://user@host/database");
    locationEdit_->setMinimumWidth(360);
    locationEdit_->setToolTip("A SQLite file (made on first use), or a server: "
                              "postgresql://USER@HOST/DATABASE, its password in PGPASSWORD or "
                              "~/.pgpass (a password is never remembered)");
    auto* fileButton = new QPushButton("&File…", this);
    fileButton->setObjectName("archiveFileButton");
    connect(fileButton, &QPushButton::clicked, this, &ArchiveDialog::ChooseFile);
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(locationEdit_, 1);
    locationRow->addWidget(fileButton);
    auto* locationLabel = new QLabel("&Archive:", this);
    locationLabel->setBuddy(locationEdit_);
    form->addRow(locationLabel, locationRow);
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName("archivePasswordEdit");
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setPlaceholderText("a server's, else from PGPASSWORD or ~/.pgpass");
    passwordEdit_->setToolTip("The password of a postgresql:// server; never shown, never "
                              "remembered");
    auto* passwordLabel = new QLabel("&Password:", this);
    passwordLabel->setBuddy(passwordEdit_);
    form->addRow(passwordLabel, passwordEdit_);
    // Run once on the location passed in as well, so an address that already carries a password is
    // split before the dialog is first shown.
    TakePasswordOutOfLocation();
    connect(locationEdit_, &QLineEdit::editingFinished, this,
            &ArchiveDialog::TakePasswordOutOfLocation);

    if (purpose == ArchivePurpose::Open) {
        everythingButton_ = new QRadioButton("&Everything", this);
        everythingButton_->setObjectName("everythingButton");
        lastWeekButton_ = new QRadioButton("The last &7 days it holds", this);
        lastWeekButton_->setObjectName("lastWeekButton");
        lastWeekButton_->setToolTip("The 7 days up to the archive's newest sample");
        betweenButton_ = new QRadioButton("F&rom", this);
        betweenButton_->setObjectName("betweenButton");
        fromEdit_ = UtcEdit(current.from, "fromEdit", this);
        toEdit_ = UtcEdit(current.to, "toEdit", this);
        auto* between = new QHBoxLayout;
        between->addWidget(betweenButton_);
        between->addWidget(fromEdit_);
        auto* toLabel = new QLabel("&to", this);
        toLabel->setBuddy(toEdit_);
        between->addWidget(toLabel);
        between->addWidget(toEdit_);
        between->addStretch(1);
        auto* range = new QVBoxLayout;
        range->addWidget(everythingButton_);
        range->addWidget(lastWeekButton_);
        range->addLayout(between);
        form->addRow("Range:", range);
        // The radio buttons start at the current choice's range, with one button checked for each
        // of the three values.
        switch (current.range) {
        case ArchiveRange::Everything:
            everythingButton_->setChecked(true);
            break;
        case ArchiveRange::LastWeek:
            lastWeekButton_->setChecked(true);
            break;
        case ArchiveRange::Between:
            betweenButton_->setChecked(true);
            break;
        }
        // Every toggle, on or off, reruns ShowRange, so the From and To editors are enabled only
        // while Between is checked.
        for (QRadioButton* button : {everythingButton_, lastWeekButton_, betweenButton_}) {
            connect(button, &QRadioButton::toggled, this, &ArchiveDialog::ShowRange);
        }
        // Called by hand because the button was checked above, before these connections existed.
        ShowRange();
    } else {
        stationEdit_ = new QLineEdit(current.station, this);
        stationEdit_->setObjectName("stationEdit");
        stationEdit_->setPlaceholderText("unknown");
        stationEdit_->setToolTip("The call sign of the station that received the logs");
        auto* stationLabel = new QLabel("&Station:", this);
        stationLabel->setBuddy(stationEdit_);
        form->addRow(stationLabel, stationEdit_);
    }

    // Stays hidden until accept finds a problem, and then shows it without closing the dialog.
    problemLabel_ = new QLabel(this);
    problemLabel_->setObjectName("archiveProblemLabel");
    problemLabel_->setStyleSheet("color: #a00000");
    problemLabel_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == ArchivePurpose::Open ? "&Open" : "&Choose Logs…");
    connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problemLabel_);
    layout->addWidget(buttons);
}

void ArchiveDialog::ShowRange() {
    const bool between = betweenButton_->isChecked();
    fromEdit_->setEnabled(between);
    toEdit_->setEnabled(between);
}

// Open asks for an existing file. Adding logs uses a save dialog that does not confirm
// overwriting, so a new file name can be given as well as an existing archive. A cancelled file
// dialog returns an empty path, which leaves the location as it was.
void ArchiveDialog::ChooseFile() {
    const QString path =
        purpose_ == ArchivePurpose::Open
            ? QFileDialog::getOpenFileName(this, "Archive", locationEdit_->text(),
                                           "Archives (*.db);;All Files (*)")
            : QFileDialog::getSaveFileName(this, "Archive", locationEdit_->text(),
                                           "Archives (*.db);;All Files (*)", nullptr,
                                           QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) {
        locationEdit_->setText(path);
    }
}

void ArchiveDialog::TakePasswordOutOfLocation() {
    QUrl url(locationEdit_->text().trimmed());
    if (!IsServerLocation(url.toString().toStdString()) || url.password().isEmpty()) {
        return;
    }
    passwordEdit_->setText(url.password(QUrl::FullyDecoded));
    url.setPassword({});
    locationEdit_->setText(url.toString());
}

ArchiveChoice ArchiveDialog::Choice() const {
    // Starts from a copy of current_, so a field this purpose does not show (the range when adding
    // logs, the station when opening) passes through unchanged.
    ArchiveChoice choice = current_;
    choice.location = locationEdit_->text().trimmed();
    QUrl url(choice.location);
    // The password goes back into the address only here, fully encoded so that characters such as
    // @ or : in it survive. An invalid URL or a location that is not a server is returned without
    // it.
    if (!passwordEdit_->text().isEmpty() && IsServerLocation(choice.location.toStdString()) &&
        url.isValid()) {
        url.setPassword(passwordEdit_->text(), QUrl::DecodedMode);
        choice.location = url.toString(QUrl::FullyEncoded);
    }
    if (purpose_ == ArchivePurpose::Open) {
        choice.range = everythingButton_->isChecked() ? ArchiveRange::Everything
                       : lastWeekButton_->isChecked() ? ArchiveRange::LastWeek
                                                      : ArchiveRange::Between;
        // From and To are kept whichever range is chosen, so they come back as they were left the
        // next time the dialog opens.
        choice.from = fromEdit_->dateTime().toUTC();
        choice.to = toEdit_->dateTime().toUTC();
    } else {
        // Trimmed and upper-cased; an empty station is allowed, as the placeholder text suggests.
        choice.station = stationEdit_->text().trimmed().toUpper();
    }
    return choice;
}

// The location is checked first, so only one problem is shown at a time. Equal start and end times
// pass the check.
void ArchiveDialog::accept() {
    const ArchiveChoice choice = Choice();
    QString problem;
    if (choice.location.isEmpty()) {
        problem = "Name the archive: a file, or a postgresql:// server.";
    } else if (purpose_ == ArchivePurpose::Open && choice.range == ArchiveRange::Between &&
               choice.from > choice.to) {
        problem = "The range's start lies after its end.";
    }
    if (!problem.isEmpty()) {
        problemLabel_->setText(problem);
        problemLabel_->show();
        return;
    }
    QDialog::accept();
}

// Runs the dialog modally; closing it or pressing Cancel gives nullopt.
std::optional<ArchiveChoice> AskForArchive(QWidget* parent, const ArchiveChoice& current,
                                           ArchivePurpose purpose) {
    ArchiveDialog dialog(current, purpose, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Choice();
}

} // namespace tarvolin
