#pragma once

#include "core/record_table.h"
#include "live/frame_forwarder.h"
#include "ui/common/checked_text_dialog.h"
#include "ui/settings/archive_choice.h"
#include "ui/settings/forwarding_settings.h"
#include "ui/settings/live_settings.h"
#include "ui/settings/secret_store.h"

#include <QMessageBox>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tarvolin {

enum class LogChoiceKind { Chosen, Cancelled, TooMany };

struct LogChoice {
    LogChoiceKind kind = LogChoiceKind::Cancelled;
    QStringList paths;
};

// Where to save the chart and at which size; an empty path when the user cancelled.
struct ChartFileChoice {
    QString path;
    QSize size;
};

// What the window asks of the world outside it; tests put their own answers in.
struct UiSeams {
    std::function<LogChoice(QWidget* parent)> chooseLogs;
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void(QWidget* parent, const QString& title, const QString& text,
                       QMessageBox::Icon icon)>
        showMessage;
    // A line of text from the user (the text proposed given) that check finds nothing wrong
    // with: while it does, the question stays and says why. Empty when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& label, const QString& text,
                                         const AnswerCheck& check)>
        askText;
    std::function<ChartFileChoice(QWidget* parent, QSize chartSize)> chooseChartFile;
    // Where choices are remembered across runs; none remembered when empty.
    std::function<std::unique_ptr<QSettings>()> openSettings;
    // Where passwords are kept instead of the settings file: the system's keychain.
    std::function<std::unique_ptr<SecretStore>()> openSecretStore;
    // The forwarding settings the user chose (the current ones given, and a line to show when no
    // keychain keeps the password); nothing when cancelled.
    std::function<std::optional<ForwardingSettings>(
        QWidget* parent, const ForwardingSettings& current, const QString& keychainNote)>
        chooseForwarding;
    // Where a live session takes its frames from (the current settings given); nothing when
    // cancelled.
    std::function<std::optional<LiveSettings>(QWidget* parent, const LiveSettings& current)>
        chooseLiveSource;
    // The limits file to use (the one in use given); empty when cancelled.
    std::function<QString(QWidget* parent, const QString& current)> chooseLimitsFile;
    // The archive (and for opening, its range) the user chose; nothing when cancelled.
    std::function<std::optional<ArchiveChoice>(QWidget* parent, const ArchiveChoice& current,
                                               ArchivePurpose purpose)>
        chooseArchive;
    // How many records a range of the archive may bring into the table.
    std::int32_t archiveRecordLimit = kMaxArchiveRecords;
    // A question the user answers with yes (true) or no.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;
    RetryPolicy forwardRetry; // how often and how long a frame is offered to the server
    // How often a live session's frames are forwarded while it runs.
    std::chrono::milliseconds liveForwardInterval{10000};
    QString programFolder; // holds conf.ini; the default screenshot folder
};

} // namespace tarvolin
