/*
 * Builds the window's production seams by binding each UiSeams member to a real dialog, settings
 * file, process launcher or secret store. ChoiceFromDialog turns the Open dialog's result into a
 * LogChoice. The open-logs seam reads and writes its remembered filter through the openSettings
 * seam it captures, so both use the same settings location. Build flags decide which secret store
 * is made and whether the archive dialog is wired in.
 */
#include "ui/window/default_seams.h"

#if TARVOLIN_WINDOW_ARCHIVE
#include "ui/archive/archive_dialog.h"
#endif
#include "ui/chart/chart_file_dialog.h"
#include "ui/forwarding/forward_dialog.h"
#if TARVOLIN_KEYCHAIN
#include "ui/settings/keychain_secret_store.h"
#else
#include "ui/settings/memory_secret_store.h"
#endif
#include "ui/live/live_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>

namespace tarvolin {
namespace {

const QString kOpenFilterKey = "open/filter";

} // namespace

LogChoice ChoiceFromDialog(const QStringList& chosenPaths) {
    if (chosenPaths.isEmpty()) {
        return {LogChoiceKind::Cancelled, {}};
    }
    // A single path counts its length plus a NUL. Several paths count one final NUL, then the
    // folder of the first path and each file name, each with a NUL. Example: folder /a (2) with
    // b.kss and c.kss (5 each) gives 1 + 3 + 6 + 6 = 16.
    qsizetype length = chosenPaths.size() == 1 ? chosenPaths.front().size() + 1 : 1;
    if (chosenPaths.size() > 1) {
        length += QFileInfo(chosenPaths.front()).absolutePath().size() + 1;
        for (const QString& path : chosenPaths) {
            length += QFileInfo(path).fileName().size() + 1;
        }
    }
    // Going over the limit rejects the whole choice as TooMany and passes no paths on.
    if (length > kMaxChosenNamesLength) {
        return {LogChoiceKind::TooMany, {}};
    }
    return {LogChoiceKind::Chosen, chosenPaths};
}

UiSeams DefaultSeams() {
    UiSeams seams;
    seams.openSettings = [] {
        return std::make_unique<QSettings>("Tarvolin", "Tarvolin Telemetry Decoder");
    };
    // The lambda captures openSettings by value, so it keeps working after this local seams object
    // is returned and copied.
    seams.chooseLogs = [openSettings = seams.openSettings](QWidget* parent) {
        // Logs are told apart by their content: the filters only help to find them, and the one
        // chosen last is chosen again.
        const QString allLogs = "All logs (*.kss *.txt *.hex)";
        const auto settings = openSettings();
        QString filter = settings->value(kOpenFilterKey, allLogs).toString();
        const QStringList paths = QFileDialog::getOpenFileNames(
            parent, {}, {},
            allLogs + ";;Log Files (*.kss);;Frame Files (*.txt);;HEX Files (*.hex);;All Files (*)",
            &filter);
        // A cancelled dialog leaves the remembered filter as it was.
        if (!paths.isEmpty()) {
            settings->setValue(kOpenFilterKey, filter);
        }
        return ChoiceFromDialog(paths);
    };
    seams.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    seams.showMessage = [](QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::Icon icon) {
        QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
        box.exec();
    };
    seams.askText = AskCheckedText;
    seams.chooseChartFile = AskForChartFile;
    seams.openSecretStore = []() -> std::unique_ptr<SecretStore> {
#if TARVOLIN_KEYCHAIN
        return std::make_unique<KeychainSecretStore>();
#else
        // A build without a keychain: passwords are kept for the run only, and the user is told.
        auto store = std::make_unique<MemorySecretStore>();
        store->SetNoService("this build of the program has no keychain support");
        return store;
#endif
    };
    seams.chooseLimitsFile = [](QWidget* parent, const QString& current) {
        return QFileDialog::getOpenFileName(parent, "Limits", current,
                                            "Limits Files (*.txt *.limits);;All Files (*)");
    };
    seams.chooseForwarding = AskForForwarding;
    seams.chooseLiveSource = AskForLiveSource;
#if TARVOLIN_WINDOW_ARCHIVE
    seams.chooseArchive = AskForArchive;
#endif
    seams.askYesNo = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes) == QMessageBox::Yes;
    };
    // Taken when DefaultSeams runs; the main window reads conf.ini from this folder and starts its
    // image path here.
    seams.programFolder = QCoreApplication::applicationDirPath();
    return seams;
}

} // namespace tarvolin
