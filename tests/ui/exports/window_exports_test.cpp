// Drives the real main window on the offscreen platform: the exports of the File menu, the
// screenshot and its converter, the folder and button that conf.ini sets.
#include "test_support.h"
#include "ui/find_part.h"
#include "ui/window/default_seams.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace tarvolin;
using namespace tarvolin::testing;

class WindowExportsTest : public WindowTest {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void exportsFromTheMenuReportInTheStatusLine() {
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), QString("no input file"));
        Trigger("writeTlmAction");
        QCOMPARE(StatusText(), QString("no input file"));
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), QString("no input file"));
        QVERIFY(!std::filesystem::exists(*dir_ / "a.csv"));

        Open({Path("a.kss")});
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), Path("a.csv") + " has been written");
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), Path("a.hex") + " has been written");
        // Each Open replaces the table and its frames: the HEX file holds each frame once.
        const std::string hex = testing::ReadText(*dir_ / "a.hex");
        Open({Path("a.kss")});
        Open({Path("a.kss")});
        Trigger("writeHexAction");
        QCOMPARE(testing::ReadText(*dir_ / "a.hex"), hex);
        ScrollBar()->setValue(2);
        Trigger("writeTlmAction");
        QCOMPARE(StatusText(), Path("a.tlm") + " has been written");
        const std::string report = testing::ReadText(*dir_ / "a.tlm");
        QVERIFY(report.find("Mode                NORM    ") != std::string::npos);
        QVERIFY(report.find(ValueBox(3)->text().toStdString()) != std::string::npos);

        std::filesystem::remove(*dir_ / "a.csv"); // a folder in its place cannot be replaced
        std::filesystem::create_directory(*dir_ / "a.csv");
        Trigger("writeCsvAction");
        QVERIFY(StatusText().startsWith(Path("a.csv") + " could not be written: "));
    }

    void screenshotWritesTheBitmapAndStartsTheConverter() {
        ScreenshotButton()->click();
        QCOMPARE(StatusText(), QString("no input file"));
        Open({Path("a.kss")});
        ScreenshotButton()->click();
        const QString bitmap = Q(window_->ImagePath()) + "a.bmp";
        QCOMPARE(StatusText(), Q(window_->ImagePath()) + "a.png converted and saved");
        QCOMPARE(recorder_.launches,
                 QStringList{"nconvert -out png -transpcolor 240 240 240 -colors 256 -quiet -D " +
                             bitmap});
        QImage picture(bitmap, "BMP");
        QCOMPARE(picture.size(), window_->centralWidget()->size());
        // The controls left out of the picture are back.
        QVERIFY(!BarsCheckBox()->isHidden());
        QVERIFY(!ScreenshotButton()->isHidden());
    }

    // Without the converter the window writes the PNG itself and says which program it missed;
    // where the PNG cannot be written the bitmap stays.
    void screenshotWithoutTheConverterWritesThePng_data() {
        QTest::addColumn<bool>("pngPlaceTaken"); // a folder stands where the PNG would go
        QTest::newRow("PNG written") << false;
        QTest::newRow("PNG cannot be written") << true;
    }

    void screenshotWithoutTheConverterWritesThePng() {
        QFETCH(bool, pngPlaceTaken);
        Open({Path("a.kss")});
        const QString bitmap = Q(window_->ImagePath()) + "a.bmp";
        const QString png = Q(window_->ImagePath()) + "a.png";
        if (pngPlaceTaken) {
            std::filesystem::create_directory(png.toStdString());
        }
        recorder_.converterStarts = false;
        ScreenshotButton()->click();
        QCOMPARE(recorder_.launches.size(), 1); // it was tried
        QCOMPARE(recorder_.messages, QStringList{});
        if (pngPlaceTaken) {
            QVERIFY2(
                StatusText().startsWith(png + " could not be written: ") &&
                    StatusText().endsWith(" (nconvert not found; the bitmap " + bitmap + " stays)"),
                qPrintable(StatusText()));
            QVERIFY(QImage(bitmap, "BMP").size() == window_->centralWidget()->size());
            return;
        }
        QCOMPARE(StatusText(), png + " saved (nconvert not found: the PNG was written without it)");
        const QImage picture(png, "PNG");
        QCOMPARE(picture.size(), window_->centralWidget()->size());
        QVERIFY(!QFile::exists(bitmap)); // as the converter's -D leaves it
    }

    void screenshotLeavesOutTheCheckBoxAndTheButton() {
        Open({Path("a.kss")});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        ScreenshotButton()->click();
        QVERIFY(BarsCheckBox()->isVisible());
        QVERIFY(ScreenshotButton()->isVisible());
        QImage picture(Q(window_->ImagePath()) + "a.bmp", "BMP");
        QVERIFY(!picture.isNull());
        const QImage withControls =
            window_->centralWidget()->grab().toImage().convertToFormat(picture.format());
        const QRect button = ScreenshotButton()->geometry();
        QVERIFY(picture.copy(button) != withControls.copy(button));
    }

    void screenshotWithAStandInConverterOnThePath() {
        const std::string bin = *dir_ / "bin";
        std::filesystem::create_directory(bin);
        {
            std::ofstream script(bin + "/nconvert");
            script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << *dir_ / "args.txt"
                   << "\"\n";
        }
        std::filesystem::permissions(bin + "/nconvert", std::filesystem::perms::owner_all);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin));
        UiSeams seams = DefaultSeams();
        seams.programFolder = Path("shots dir");
        std::filesystem::create_directory(*dir_ / "shots dir");
        MainWindow real(seams);
        real.OpenChosenLogs({Path("a.kss")});
        WaitUntilLoadedAndForwarded(&real);
        Find<QPushButton>(&real, "screenshotButton")->click();
        qputenv("PATH", oldPath);
        const std::string bitmap = *dir_ / "shots dir/a.bmp";
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(*dir_ / "args.txt") &&
                                     testing::ReadText(*dir_ / "args.txt").find(".bmp\n") !=
                                         std::string::npos,
                                 20000);
        QCOMPARE(Q(testing::ReadText(*dir_ / "args.txt")),
                 "-out\npng\n-transpcolor\n240\n240\n240\n-colors\n256\n-quiet\n-D\n" + Q(bitmap) +
                     "\n");
    }

    void confIniSetsTheScreenshotFolderAndButton() {
        std::ofstream(*dir_ / "conf.ini")
            << "# settings\nimage_path = " << dir_->Path() << "/Shots/\nSCREENSHOT=no\n";
        MainWindow configured(SeamsFor(recorder_, Path("")));
        QCOMPARE(Q(configured.ImagePath()), Path("Shots/"));
        auto* hiddenButton = Find<QPushButton>(&configured, "screenshotButton");
        QVERIFY(hiddenButton->isHidden());
        std::filesystem::create_directory(*dir_ / "Shots");
        configured.OpenChosenLogs({Path("a.kss")});
        WaitUntilLoadedAndForwarded(&configured);
        hiddenButton->click(); // a screenshot leaves the hidden button hidden
        QCOMPARE(Q(configured.State().currentLogPath), Path("a.kss"));
        QVERIFY(QFile::exists(Path("Shots/a.bmp")));
        QVERIFY(hiddenButton->isHidden());
        QCOMPARE(Q(window_->ImagePath()), Q(dir_->Path() + "/")); // made before conf.ini existed
        QVERIFY(!ScreenshotButton()->isHidden());
    }

    void exportsWhoseFolderIsGoneSayWhy() {
        const std::string folder = *dir_ / "logs";
        std::filesystem::create_directory(folder);
        WriteLog(folder + "/pass.kss", {1000});
        Open({Q(folder + "/pass.kss")});
        std::filesystem::remove_all(folder);
        Trigger("writeCsvAction");
        QCOMPARE(StatusText(), Q(folder + "/pass.csv could not be written: cannot create a "
                                          "file in its folder (No such file or directory)"));
        testing::WriteBytes(folder, {}); // a regular file now stands where the folder was
        Trigger("writeHexAction");
        QCOMPARE(StatusText(), Q(folder + "/pass.hex could not be written: cannot create a "
                                          "file in its folder (Not a directory)"));
    }
};

QTEST_MAIN(WindowExportsTest)
#include "window_exports_test.moc"
