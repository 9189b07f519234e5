#pragma once

// What the window's tests share: the seams that record what the window asks of the user and the
// system, the logs they read, and a base class that opens a fresh window for each test.
#include "core/channels.h"
#include "core/kiss_writer.h"
#include "test_support.h"
#include "ui/common/ui_seams.h"
#include "ui/find_part.h"
#include "ui/settings/memory_secret_store.h"
#include "ui/window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace tarvolin::testing {

// The keychain of a test: one store that every window of the test reaches, as the system's
// keychain outlives a run of the program.
class SharedKeychain : public SecretStore {
  public:
    explicit SharedKeychain(std::shared_ptr<MemorySecretStore> store) : store_(std::move(store)) {}
    void Read(const QString& key, Answered answered) override {
        store_->Read(key, std::move(answered));
    }
    void Write(const QString& key, const QString& secret, Answered answered) override {
        store_->Write(key, secret, std::move(answered));
    }
    void Remove(const QString& key, Answered answered) override {
        store_->Remove(key, std::move(answered));
    }

  private:
    std::shared_ptr<MemorySecretStore> store_;
};

struct Recorder {
    std::shared_ptr<MemorySecretStore> keychain = std::make_shared<MemorySecretStore>();
    LogChoice nextChoice;
    int dialogs = 0;
    QStringList messages; // "title|text"
    QStringList launches; // "program arguments..."
    bool converterStarts = true;
    QStringList answers;   // what the user types when asked, one after another; then Cancel
    QStringList questions; // "title|proposed text"
    QStringList problems;  // what the question said was wrong with an answer
    std::optional<ForwardingSettings> nextForwarding; // empty for Cancel
    QList<ForwardingSettings> forwardingOffered;      // the settings each dialog started from
    QString nextLimitsFile;                           // empty for Cancel
};

inline UiSeams SeamsFor(Recorder& recorder, const QString& programFolder) {
    UiSeams seams;
    seams.chooseLogs = [&recorder](QWidget*) {
        ++recorder.dialogs;
        return recorder.nextChoice;
    };
    seams.startDetached = [&recorder](const QString& program, const QStringList& arguments) {
        recorder.launches.push_back(program + " " + arguments.join(' '));
        return recorder.converterStarts;
    };
    seams.showMessage = [&recorder](QWidget*, const QString& title, const QString& text,
                                    QMessageBox::Icon) {
        recorder.messages.push_back(title + "|" + text);
    };
    seams.askText = [&recorder](QWidget*, const QString& title, const QString&, const QString& text,
                                const AnswerCheck& check) -> std::optional<QString> {
        recorder.questions.push_back(title + "|" + text);
        while (!recorder.answers.isEmpty()) {
            const QString answer = recorder.answers.takeFirst();
            const QString problem = check(answer);
            if (problem.isEmpty()) {
                return answer;
            }
            recorder.problems.push_back(problem);
        }
        return std::nullopt;
    };
    seams.openSettings = [programFolder] {
        return std::make_unique<QSettings>(programFolder + "/settings.ini", QSettings::IniFormat);
    };
    seams.chooseForwarding = [&recorder](QWidget*, const ForwardingSettings& current,
                                         const QString&) {
        recorder.forwardingOffered.push_back(current);
        return recorder.nextForwarding;
    };
    seams.chooseLimitsFile = [&recorder](QWidget*, const QString&) {
        return recorder.nextLimitsFile;
    };
    seams.openSecretStore = [keychain = recorder.keychain] {
        return std::make_unique<SharedKeychain>(keychain);
    };
    seams.forwardRetry = {2, std::chrono::milliseconds(10), std::chrono::milliseconds(10000)};
    seams.programFolder = programFolder;
    return seams;
}

// A log of whole-orbit-data frames, one per first-sample time, all samples with this mode.
inline void WriteLog(const std::string& path, std::initializer_list<std::uint32_t> times,
                     std::uint8_t mode = 1) {
    testing::Bytes log;
    int sequence = 1;
    for (const std::uint32_t time : times) {
        samples::WodSample sample = testing::kExampleSample;
        sample.mode = mode;
        AppendKissFrame(log, testing::WodContent(sequence++, time, sample));
    }
    testing::WriteBytes(path, log);
}

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline QColor BoxColour(const QLineEdit* box) {
    return box->palette().color(QPalette::Base);
}

// The value boxes' colours while the channel's box is highlighted.
inline QList<QColor> HighlightedAt(int channel) {
    QList<QColor> colours(kChannelCount, QColor(Qt::white));
    colours[channel] = QColor(255, 255, 192);
    return colours;
}

// A log of whole-orbit-data frames of the given sample, 29 records each.
inline void WriteFrames(const std::string& path, int frames, std::uint32_t firstTime = 1000,
                        const samples::WodSample& sample = testing::kExampleSample) {
    testing::Bytes log;
    for (int frame = 0; frame < frames; ++frame) {
        AppendKissFrame(log, testing::WodContent(frame, firstTime + frame * 1740u, sample));
    }
    testing::WriteBytes(path, log);
}

// 2024-09-05 06:24:24.123 UTC
constexpr std::uint64_t kStampMs = 1725517464123;

// A record frame, 1.5 MiB outside any frame, another record frame: the reading reports its
// progress after the first 1 MiB piece, between the two frames.
inline void WriteLogWithAGap(const std::string& path) {
    testing::Bytes log = testing::WodFrame(1, 1000);
    log.insert(log.end(), 3 << 19, 'A');
    log.push_back(0xC0);
    const testing::Bytes last = testing::WodFrame(2, 5000);
    log.insert(log.end(), last.begin(), last.end());
    testing::WriteBytes(path, log);
}

// A fresh window for each test, with two logs to open (a.kss and B.kss) in a folder of its own;
// the window's parts are reached by their object names.
class WindowTest : public QObject {
  protected:
    std::unique_ptr<testing::TempDir> dir_;
    Recorder recorder_;
    std::unique_ptr<MainWindow> window_;

    void SetUp() {
        dir_ = std::make_unique<testing::TempDir>();
        recorder_ = Recorder{};
        window_ = std::make_unique<MainWindow>(SeamsFor(recorder_, Q(dir_->Path())));
        WriteLog(*dir_ / "a.kss", {574100000});
        WriteLog(*dir_ / "B.kss", {574000000});
        ::setenv("XDG_STATE_HOME", dir_->Path().c_str(), 1); // the record of frames forwarded
    }
    void TearDown() {
        window_.reset();
        ::unsetenv("XDG_STATE_HOME");
        dir_.reset();
    }

    void Open(const QStringList& paths) {
        recorder_.nextChoice = {LogChoiceKind::Chosen, paths};
        Trigger("openAction");
        WaitUntilLoadedAndForwarded(window_.get());
    }
    // Logs are read off the window's thread and frames forwarded while the window goes on.
    static void WaitUntilLoadedAndForwarded(MainWindow* window) {
        auto* stopForwarding = Find<QAction>(window, "stopForwardingAction");
        [[maybe_unused]] const bool ended = QTest::qWaitFor(
            [&] { return !window->Loading() && !stopForwarding->isEnabled(); }, 60000);
    }
    QString Path(const std::string& name) const { return Q(*dir_ / name); }

    void Trigger(const char* action) const { Find<QAction>(window_.get(), action)->trigger(); }
    // The whole message of the status line (it may show a shortened form).
    QString StatusText() const { return Find<QLineEdit>(window_.get(), "statusLine")->toolTip(); }
    QLineEdit* StatusLineBox() const { return Find<QLineEdit>(window_.get(), "statusLine"); }
    QString Counter() const { return Find<QLineEdit>(window_.get(), "recordCounter")->text(); }
    QString LabelText(const char* label) const {
        return Find<QLabel>(window_.get(), label)->text();
    }
    QLineEdit* ValueBox(int channel) const {
        return Find<QLineEdit>(window_.get(), QString("valueBox%1").arg(channel));
    }
    QRadioButton* ChannelButton(int channel) const {
        return Find<QRadioButton>(window_.get(), QString("channelButton%1").arg(channel));
    }
    QScrollBar* ScrollBar() const { return Find<QScrollBar>(window_.get(), "recordScrollBar"); }
    QProgressBar* ProgressBar() const {
        return Find<QProgressBar>(window_.get(), "loadProgressBar");
    }
    int RecordCount() const { return window_->State().records.RecordCount(); }
    [[nodiscard]] bool ShowActive() const {
        window_->show();
        window_->activateWindow();
        return QTest::qWaitForWindowActive(window_.get());
    }
    QCheckBox* BarsCheckBox() const { return Find<QCheckBox>(window_.get(), "barsCheckBox"); }
    QPushButton* ScreenshotButton() const {
        return Find<QPushButton>(window_.get(), "screenshotButton");
    }
    QList<QColor> BoxColours() const {
        QList<QColor> colours;
        for (int i = 0; i < kChannelCount; ++i) {
            colours.push_back(BoxColour(ValueBox(i)));
        }
        return colours;
    }
};

} // namespace tarvolin::testing
