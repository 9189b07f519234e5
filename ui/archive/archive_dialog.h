#pragma once

#include "ui/settings/archive_choice.h"

#include <QDialog>

#include <optional>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tarvolin {

// File > Open Archive (the archive and the range of its samples to load) and File > Add Logs to
// Archive (the archive and the station that received the logs).
class ArchiveDialog : public QDialog {
    Q_OBJECT

  public:
    ArchiveDialog(const ArchiveChoice& current, ArchivePurpose purpose, QWidget* parent = nullptr);

    ArchiveChoice Choice() const;
    void accept() override;

  private:
    void ChooseFile();
    void ShowRange();
    // A password typed into a server's address moves to the password field, which never shows
    // it.
    void TakePasswordOutOfLocation();

    ArchivePurpose purpose_;
    ArchiveChoice current_;
    QLineEdit* locationEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QRadioButton* everythingButton_ = nullptr;
    QRadioButton* lastWeekButton_ = nullptr;
    QRadioButton* betweenButton_ = nullptr;
    QDateTimeEdit* fromEdit_ = nullptr;
    QDateTimeEdit* toEdit_ = nullptr;
    QLineEdit* stationEdit_ = nullptr;
    QLabel* problemLabel_ = nullptr;
};

// Shows the dialog; the choice, or nothing when the user cancelled.
std::optional<ArchiveChoice> AskForArchive(QWidget* parent, const ArchiveChoice& current,
                                           ArchivePurpose purpose);

} // namespace tarvolin
