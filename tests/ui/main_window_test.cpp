// Drives the real main window on the offscreen platform.
#include "core/channels.h"
#include "core/kiss_writer.h"
#include "core/mission_time.h"
#include "test_support.h"
#include "ui/channel_chart.h"
#include "ui/info_dialog.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace tarvolin;

namespace {

struct Recorder {
    LogChoice nextChoice;
    int dialogs = 0;
    QStringList messages; // "title|text"
    QStringList launches; // "program arguments..."
    bool converterStarts = true;
};

UiSeams SeamsFor(Recorder& recorder, const QString& programFolder) {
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
    seams.programFolder = programFolder;
    return seams;
}

// A log of whole-orbit-data frames, one per first-sample time, all samples with this mode.
void WriteLog(const std::string& path, std::initializer_list<std::uint32_t> times,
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

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QColor BoxColour(const QLineEdit* box) {
    return box->palette().color(QPalette::Base);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<testing::TempDir> dir;
    Recorder recorder;
    std::unique_ptr<MainWindow> window;

    void Open(const QStringList& paths) {
        recorder.nextChoice = {LogChoiceKind::Chosen, paths};
        window->MenuFileOpen->trigger();
    }
    QString Path(const std::string& name) const { return Q(*dir / name); }

  private slots:
    void init() {
        dir = std::make_unique<testing::TempDir>();
        recorder = Recorder{};
        window = std::make_unique<MainWindow>(SeamsFor(recorder, Q(dir->path())));
        WriteLog(*dir / "a.kss", {574100000});
        WriteLog(*dir / "B.kss", {574000000});
    }
    void cleanup() {
        window.reset();
        dir.reset();
    }

    void oneLogShowsTheFirstRecordAndTheBatteryCurrent() {
        Open({Path("a.kss")});
        QCOMPARE(window->Text2->text(), QString("#1 / 29"));
        QCOMPARE(window->Text4->text(), Path("a.kss"));
        QVERIFY(window->Option1[3]->isChecked());
        QCOMPARE(window->Frame1->title(), QString("Battery Curr"));
        QCOMPARE(window->Label6->text(), QString("TRV1   -> CQ    "));
        QCOMPARE(window->Text1[0]->text(), QString("1"));
        QCOMPARE(window->Text1[1]->text(), QString("NORM"));
    }

    void twoLogsAreReadInSortedOrderIntoOneTable() {
        Open({Path("B.kss"), Path("a.kss")});
        QCOMPARE(window->Text2->text(), QString("#1 / 58"));
        QCOMPARE(window->Text4->text(), Path("B.kss"));
        QCOMPARE(window->Label1->text(), QString("11.03.2018 16:13:20")); // a.kss came first
        QCOMPARE(window->Label3->text(),
                 QString("time span: 10.03.2018 12:26:40 -> 11.03.2018 16:41:20"));
        for (int i = 0; i < kChannelCount; ++i) {
            QCOMPARE(BoxColour(window->Text1[i]),
                     i == 3 ? QColor(255, 255, 192) : QColor(Qt::white));
        }
    }

    void cancelChangesNothing() {
        recorder.nextChoice = {LogChoiceKind::Cancelled, {}};
        window->MenuFileOpen->trigger();
        QCOMPARE(window->State().Records.RecordCount(), 0);
        QVERIFY(window->State().CurrentLogPath.empty());
        Open({Path("a.kss")});
        const QString counter = window->Text2->text();
        recorder.nextChoice = {LogChoiceKind::Cancelled, {}};
        window->MenuFileOpen->trigger();
        QCOMPARE(window->State().Records.RecordCount(), 29);
        QCOMPARE(window->State().FrameHexList.size(), std::size_t{1});
        QCOMPARE(window->Text2->text(), counter);
        QCOMPARE(window->Text1[3]->text().isEmpty(), false);
    }

    void tooManyNamesShowTheMessageAndReadNothing() {
        Open({Path("a.kss")});
        recorder.nextChoice = {LogChoiceKind::TooMany, {}};
        window->MenuFileOpen->trigger();
        QCOMPARE(recorder.messages,
                 QStringList{QString::fromUtf8("Tarvolin Telemetry Decoder|Es wurden zu viele "
                                               "Dateien ausgewählt!")});
        QCOMPARE(window->State().Records.RecordCount(), 29);
        QCOMPARE(window->State().FrameHexList.size(), std::size_t{1});
    }

    void dialogChoiceOverTheNameLimitIsTooMany() {
        const QString folder = "/logs";
        QStringList fits;
        QStringList tooMany;
        // Folder and NUL (6), 157 names of 12 characters and a NUL (2041), the final NUL: 2048.
        for (int i = 0; i < 157; ++i) {
            fits.push_back(folder + QString("/pass%1.kss").arg(1000 + i, 4, 10, QChar('0')));
        }
        tooMany = fits;
        tooMany.push_back(folder + "/pass9999.kss"); // 2061
        QCOMPARE(ChoiceFromDialog(fits).kind, LogChoiceKind::Chosen);
        QCOMPARE(ChoiceFromDialog(tooMany).kind, LogChoiceKind::TooMany);
        QCOMPARE(ChoiceFromDialog({}).kind, LogChoiceKind::Cancelled);
        QCOMPARE(ChoiceFromDialog({"/" + QString(2046, 'x')}).kind, LogChoiceKind::Chosen); // 2048
        QCOMPARE(ChoiceFromDialog({"/" + QString(2047, 'x')}).kind, LogChoiceKind::TooMany);
    }

    void aLogGoneBeforeItsTurnStopsTheLoadAndSaysWhy() {
        Open({Path("a.kss"), Path("ab-gone.kss"), Path("B.kss")});
        QCOMPARE(window->State().Records.RecordCount(), 29);
        QCOMPARE(window->Text4->text(),
                 Path("ab-gone.kss") + " could not be read: No such file or directory");
    }

    void channelSelectionSetsCaptionAndHighlight() {
        Open({Path("a.kss")});
        struct Case {
            int index;
            const char* caption;
        };
        for (const Case& c : {Case{2, "Battery Voltage"}, Case{0, "Sequence"}, Case{1, "Mode"}}) {
            window->Option1[c.index]->click();
            QCOMPARE(window->Frame1->title(), QString(c.caption));
            QCOMPARE(window->MSChart1->LegendText(), QString(c.caption));
            QCOMPARE(BoxColour(window->Text1[c.index]), QColor(255, 255, 192));
            QCOMPARE(BoxColour(window->Text1[3]), QColor(Qt::white));
        }
    }

    void emptyTableShowsEmptyBoxesAndAnHonestCounter() {
        testing::WriteBytes(*dir / "beacons.kss", testing::Hex("C0 00 41 C0"));
        Open({Path("beacons.kss")});
        QCOMPARE(window->Text2->text(), QString("#0 / 0"));
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(window->Text1[3]->text(), QString());
        QCOMPARE(window->Frame1->title(), QString("Battery Curr (mA)"));
        window->Option1[2]->click();
        QCOMPARE(window->Frame1->title(), QString("Battery Voltage (V)"));
        QVERIFY(window->MSChart1->ChartPoints().empty());
    }

    void modeTextsNeverKeepAnEarlierRecordsText() {
        WriteLog(*dir / "m0.kss", {1000}, 0);
        WriteLog(*dir / "m1.kss", {3000}, 1);
        WriteLog(*dir / "m2.kss", {5000}, 2);
        Open({Path("m0.kss"), Path("m1.kss"), Path("m2.kss")});
        const std::pair<int, const char*> cases[] = {
            {1, "SAFE"}, {30, "NORM"}, {59, "2"}, {2, "SAFE"}};
        for (const auto& [slot, text] : cases) {
            window->HScroll1->setValue(slot);
            QCOMPARE(window->Text1[1]->text(), QString(text));
        }
    }

    void barOrLineIsKeptAcrossChannelsAndLoads() {
        Open({Path("a.kss")});
        QVERIFY(window->MSChart1->IsBarChart());
        window->Check1->click();
        QVERIFY(!window->MSChart1->IsBarChart());
        window->Option1[6]->click();
        Open({Path("B.kss")});
        QVERIFY(!window->MSChart1->IsBarChart());
        window->Check1->click();
        QVERIFY(window->MSChart1->IsBarChart());
    }

    void labelSpacing() {
        const std::pair<std::size_t, int> steps[] = {{29, 1},  {40, 1},  {41, 1},
                                                     {58, 1},  {59, 1},  {60, 2},
                                                     {100, 2}, {140, 4}, {50000, 1250}};
        for (const auto& [points, step] : steps) {
            QCOMPARE(ChannelChart::LabelStep(points), step);
        }
        WriteLog(*dir / "c.kss", {100000, 200000, 300000}); // 87 records: every second labelled
        Open({Path("c.kss")});
        const QStringList labels = window->MSChart1->VisibleTickLabels();
        QCOMPARE(labels.size(), 44);
        QCOMPARE(labels.front(), QString("03:46:40"));
        QCOMPARE(labels.at(1), QString("03:48:40"));
    }

    void chartRunsInNumericTimeOrder() {
        // Times of eight and nine digits: text order would put 99999960 after 100000020.
        WriteLog(*dir / "c.kss", {100000020, 99999960 - 1680});
        Open({Path("c.kss")});
        const auto& points = window->MSChart1->ChartPoints();
        QCOMPARE(points.size(), std::size_t{58});
        QVERIFY(std::is_sorted(
            points.begin(), points.end(),
            [](const ChartPoint& a, const ChartPoint& b) { return a.time < b.time; }));
        QCOMPARE(points.front().time, 99999960 - 1680);
        QCOMPARE(window->Label3->text(), "time span: " + Q(RecordTimeText(99999960 - 1680)) +
                                             " -> " + Q(RecordTimeText(100000020 + 1680)));
        QCOMPARE(window->Label1->text(),
                 Q(RecordTimeText(100000020))); // the view keeps table order
    }

    void everyRecordIsReachableBeyond32767() {
        testing::Bytes log;
        for (int frame = 0; frame < 1200; ++frame) {
            AppendKissFrame(log,
                            testing::WodContent(frame, static_cast<std::uint32_t>(frame) * 1740,
                                                testing::kExampleSample));
        }
        testing::WriteBytes(*dir / "big.kss", log);
        Open({Path("big.kss")});
        QCOMPARE(window->HScroll1->maximum(), 34800);
        window->HScroll1->setValue(34800);
        QCOMPARE(window->Text2->text(), QString("#34800 / 34800"));
        QCOMPARE(window->Label1->text(), Q(RecordTimeText(1199 * 1740 + 1680)));
        QCOMPARE(window->MSChart1->ChartPoints().size(), std::size_t{34800});
        QCOMPARE(window->Frame1->title(), QString("Battery Curr"));
    }

    void aSmallerLoadPullsTheViewDown() {
        WriteLog(*dir / "c.kss", {1000, 5000, 9000});
        Open({Path("c.kss")});
        window->HScroll1->setValue(80);
        Open({Path("a.kss")});
        QCOMPARE(window->Text2->text(), QString("#29 / 29"));
    }

    void exportsFromTheMenuReportInTheStatusLine() {
        window->WriteCSVFile->trigger();
        QCOMPARE(window->Text4->text(), QString("no input file"));
        window->WriteTLMFile->trigger();
        QCOMPARE(window->Text4->text(), QString("no input file"));
        window->MnuWriteHexFile->trigger();
        QCOMPARE(window->Text4->text(), QString("no input file"));
        QVERIFY(!std::filesystem::exists(*dir / "a.csv"));

        Open({Path("a.kss")});
        window->WriteCSVFile->trigger();
        QCOMPARE(window->Text4->text(), Path("a.csv") + " has been written");
        window->MnuWriteHexFile->trigger();
        QCOMPARE(window->Text4->text(), Path("a.hex") + " has been written");
        window->HScroll1->setValue(2);
        window->WriteTLMFile->trigger();
        QCOMPARE(window->Text4->text(), Path("a.tlm") + " has been written");
        const std::string report = testing::ReadText(*dir / "a.tlm");
        QVERIFY(report.find("Mode                NORM    ") != std::string::npos);
        QVERIFY(report.find(window->Text1[3]->text().toStdString()) != std::string::npos);

        std::filesystem::remove(*dir / "a.csv"); // a folder in its place cannot be replaced
        std::filesystem::create_directory(*dir / "a.csv");
        window->WriteCSVFile->trigger();
        QVERIFY(window->Text4->text().startsWith(Path("a.csv") + " could not be written: "));
    }

    void screenshotWritesTheBitmapAndStartsTheConverter() {
        window->Command1->click();
        QCOMPARE(window->Text4->text(), QString("no input file"));
        Open({Path("a.kss")});
        window->Command1->click();
        const QString bitmap = Q(window->ImagePath()) + "a.bmp";
        QCOMPARE(window->Text4->text(), Q(window->ImagePath()) + "a.png converted and saved");
        QCOMPARE(recorder.launches,
                 QStringList{"nconvert -out png -transpcolor 240 240 240 -colors 256 -quiet -D " +
                             bitmap});
        QImage picture(bitmap, "BMP");
        QCOMPARE(picture.size(), window->centralWidget()->size());
        QVERIFY(window->Check1->isVisible() || !window->isVisible());

        recorder.converterStarts = false;
        window->Command1->click();
        QCOMPARE(recorder.messages, QStringList{"Error|nconvert.exe not found"});
        QCOMPARE(window->Text4->text(), bitmap + " saved");
        QVERIFY(QFile::exists(bitmap));
    }

    void screenshotLeavesOutTheCheckBoxAndTheButton() {
        Open({Path("a.kss")});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->Command1->click();
        QVERIFY(window->Check1->isVisible());
        QVERIFY(window->Command1->isVisible());
        QImage picture(Q(window->ImagePath()) + "a.bmp", "BMP");
        QVERIFY(!picture.isNull());
        const QImage withControls =
            window->centralWidget()->grab().toImage().convertToFormat(picture.format());
        const QRect button = window->Command1->geometry();
        QVERIFY(picture.copy(button) != withControls.copy(button));
    }

    void screenshotWithAStandInConverterOnThePath() {
        const std::string bin = *dir / "bin";
        std::filesystem::create_directory(bin);
        {
            std::ofstream script(bin + "/nconvert");
            script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << *dir / "args.txt"
                   << "\"\n";
        }
        std::filesystem::permissions(bin + "/nconvert", std::filesystem::perms::owner_all);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin));
        UiSeams seams = DefaultSeams();
        seams.programFolder = Path("shots dir");
        std::filesystem::create_directory(*dir / "shots dir");
        MainWindow real(seams);
        real.OpenChosenLogs({Path("a.kss")});
        real.Command1->click();
        qputenv("PATH", oldPath);
        const std::string bitmap = *dir / "shots dir/a.bmp";
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(*dir / "args.txt") &&
                                     testing::ReadText(*dir / "args.txt").find(".bmp\n") !=
                                         std::string::npos,
                                 20000);
        QCOMPARE(Q(testing::ReadText(*dir / "args.txt")),
                 "-out\npng\n-transpcolor\n240\n240\n240\n-colors\n256\n-quiet\n-D\n" + Q(bitmap) +
                     "\n");
    }

    void confIniSetsTheScreenshotFolderAndButton() {
        std::ofstream(*dir / "conf.ini")
            << "# settings\nimage_path = " << dir->path() << "/Shots/\nSCREENSHOT=no\n";
        MainWindow configured(SeamsFor(recorder, Path("")));
        QCOMPARE(Q(configured.ImagePath()), Path("Shots/"));
        QVERIFY(configured.Command1->isHidden());
        QCOMPARE(Q(window->ImagePath()), Q(dir->path() + "/")); // made before conf.ini existed
        QVERIFY(!window->Command1->isHidden());
    }

    void infoIsOneWindowBroughtToTheFront() {
        window->MnuInfo->trigger();
        InfoDialog* first = window->InfoWindow();
        QVERIFY(first);
        window->MnuInfo->trigger();
        QCOMPARE(window->InfoWindow(), first);
        QCOMPARE(first->Label2->text(), QString("Version 0.2    (16 March 2018)"));
        QCOMPARE(first->Label11->text().size(), 485);
        QCOMPARE(first->Label11->text(), first->Label11->text().toUpper());
        QVERIFY(!first->isModal());
        first->close();
        QTRY_VERIFY(!window->InfoWindow());
        window->MnuInfo->trigger();
        QVERIFY(window->InfoWindow());
    }

    void commandsChosenWhileLogsAreReadKeepTheLoadSound() {
        // Fires while the window handles its events between two logs.
        QTimer::singleShot(0, window.get(), [this] {
            window->MenuFileOpen->trigger(); // held back: the running load goes on
            window->WriteCSVFile->trigger();
        });
        Open({Path("a.kss"), Path("B.kss")});
        QCOMPARE(recorder.dialogs, 1);
        QCOMPARE(window->State().Records.RecordCount(), 58);
        QVERIFY(std::filesystem::exists(*dir / "a.csv"));
        QCOMPARE(window->Text4->text(), Path("B.kss"));
    }

    void droppedFilesOpenAsOneChoice() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Path("B.kss")), QUrl::fromLocalFile(Path("a.kss"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QCOMPARE(window->Text2->text(), QString("#1 / 58"));
        QCOMPARE(window->State().CurrentLogPath, *dir / "B.kss");
    }

    void exitClosesTheInfoWindowToo() {
        window->show();
        window->MnuInfo->trigger();
        QPointer<InfoDialog> info = window->InfoWindow();
        QVERIFY(info && info->isVisible());
        window->MenuFileExit->trigger();
        QTRY_VERIFY(!info);
        QVERIFY(!window->isVisible());
    }

    void badInputNeverFailsTheWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("counter"); // "-": whatever the bytes give
        QTest::addColumn<QString>("status");  // {dir} stands for the folder
        QByteArray noise(1 << 20, '\0');
        for (int i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        QTest::newRow("empty") << "empty.kss" << QByteArray() << "#0 / 0"
                               << "{dir}/empty.kss";
        QTest::newRow("one FEND") << "fend.kss" << QByteArray(1, '\xC0') << "#0 / 0"
                                  << "{dir}/fend.kss";
        QTest::newRow("random megabyte") << "noise.kss" << noise << "-"
                                         << "{dir}/noise.kss";
        QTest::newRow("picture") << "p.png" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                 << "#0 / 0"
                                 << "{dir}/p.png";
        QTest::newRow("folder")
            << "folder.kss" << QByteArray("folder") << ""
            << "{dir}/folder.kss could not be read: it is a folder, not a log file";
    }

    void badInputNeverFailsTheWindow() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, counter);
        QFETCH(QString, status);
        const std::string path = *dir / name.toStdString();
        if (bytes == "folder") {
            std::filesystem::create_directory(path);
        } else {
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
        }
        Open({Q(path)});
        if (counter != "-") {
            QCOMPARE(window->Text2->text(), counter);
        }
        QCOMPARE(window->Text4->text(), QString(status).replace("{dir}", Path("").chopped(1)));
        window->Option1[2]->click();
        window->WriteCSVFile->trigger();
        window->Command1->click();
    }

    void recordsBeyondTheLimitAreReported() {
        for (const char* name : {"one.kss", "two.kss", "three.kss"}) {
            testing::Bytes log;
            for (int frame = 0; frame < 690; ++frame) { // 20010 records in each log
                AppendKissFrame(log, testing::WodContent(frame, 1000, testing::kExampleSample));
            }
            testing::WriteBytes(*dir / name, log);
        }
        Open({Path("one.kss"), Path("two.kss"), Path("three.kss")});
        QCOMPARE(window->Text2->text(), QString("#1 / 50000"));
        QCOMPARE(window->Text4->text(),
                 Path("two.kss") + ": 10030 records dropped, the table holds at most 50000");
    }

    void exportsWhoseFolderIsGoneSayWhy() {
        const std::string folder = *dir / "logs";
        std::filesystem::create_directory(folder);
        WriteLog(folder + "/pass.kss", {1000});
        Open({Q(folder + "/pass.kss")});
        std::filesystem::remove_all(folder);
        window->WriteCSVFile->trigger();
        QCOMPARE(window->Text4->text(),
                 Q(folder + "/pass.csv could not be written: cannot create a "
                            "file in its folder (No such file or directory)"));
        testing::WriteBytes(folder, {}); // a regular file now stands where the folder was
        window->MnuWriteHexFile->trigger();
        QCOMPARE(window->Text4->text(),
                 Q(folder + "/pass.hex could not be written: cannot create a "
                            "file in its folder (Not a directory)"));
    }

    void theChartIsDrawn() {
        Open({Path("a.kss"), Path("B.kss")});
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QImage chart = window->MSChart1->grab().toImage();
        int barPixels = 0;
        for (int y = 0; y < chart.height(); ++y) {
            for (int x = 0; x < chart.width(); ++x) {
                barPixels += chart.pixelColor(x, y) == QColor(40, 90, 160) ? 1 : 0;
            }
        }
        QVERIFY2(barPixels > 2000, qPrintable(QString::number(barPixels)));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
