// The main window's size on the offscreen platform: laid out at first start, growing into the
// chart, narrowest with every control whole, and its place remembered across runs.
#include "test_support.h"
#include "ui/common/qt_helpers.h"
#include "ui/find_part.h"
#include "ui/window/main_window.h"
#include "ui/window_test_support.h"

#include <QGroupBox>
#include <QScrollBar>
#include <QtTest>

using namespace tarvolin;
using namespace tarvolin::testing;

namespace {

// Where each named, shown control of the window stands, in the client area's coordinates.
QMap<QString, QRect> Places(MainWindow* window) {
    // Descendants at every depth are gathered, named and visible ones only, so nested controls and
    // their containers can be compared in one frame.
    QWidget* client = window->centralWidget();
    QMap<QString, QRect> places;
    for (QWidget* widget : client->findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty() && widget->isVisibleTo(window)) {
            places[widget->objectName()] =
                QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
        }
    }
    return places;
}

// The pairs of controls of one container that overlap, as "a/b".
QStringList Overlaps(QWidget* container) {
    // Unlike Places, only direct children are compared, in their parent's coordinates.
    QStringList overlaps;
    const QList<QWidget*> parts = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* a : parts) {
        for (const QWidget* b : parts) {
            // a < b compares addresses, so each unordered pair is tried once and no widget is
            // paired with itself.
            if (a < b && !a->isHidden() && !b->isHidden() && !a->objectName().isEmpty() &&
                !b->objectName().isEmpty() && a->geometry().intersects(b->geometry())) {
                overlaps.push_back(a->objectName() + "/" + b->objectName());
            }
        }
    }
    // Sorted, so two lists of the same overlaps compare equal whatever the child order.
    overlaps.sort();
    return overlaps;
}

} // namespace

class WindowSizeTest : public WindowTest {
    Q_OBJECT

  private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void firstStartHasTheLaidOutSizeAndExtraRoomGoesToTheChart() {
        Open({Path("a.kss")});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // This is the central widget's size at first start, with no saved geometry in the new
        // folder.
        QCOMPARE(window_->centralWidget()->size(), QSize(Px(10305), Px(6675)));
        QVERIFY(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        const QMap<QString, QRect> before = Places(window_.get());

        const QSize grown(400, 300);
        // The whole window grows by 400 by 300, and the central widget is expected to grow by the
        // same amount.
        window_->resize(window_->size() + grown);
        QTRY_COMPARE(window_->centralWidget()->size(), QSize(Px(10305), Px(6675)) + grown);
        const QMap<QString, QRect> after = Places(window_.get());
        // name -> how far it moves right and down, and how much wider and taller it gets
        const QMap<QString, QRect> expected{
            {"chartGroup", {0, 0, grown.width(), grown.height()}},
            {"chart", {0, 0, grown.width(), grown.height()}},
            {"barsCheckBox", {grown.width(), grown.height(), 0, 0}},
            {"recordGroup", {0, 0, grown.width(), 0}},
            {"channelButton2", {0, 0, 0, 0}},
            {"recordTimeLabel", {grown.width(), 0, 0, 0}},
            {"timeSpanLabel", {0, 0, 0, 0}},
            {"statusLine", {0, grown.height(), grown.width(), 0}},
            {"screenshotButton", {0, grown.height(), 0, 0}},
            {"recordCounter", {grown.width(), grown.height(), 0, 0}},
            {"recordScrollBar", {grown.width(), grown.height(), 0, 0}},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const QRect was = before.value(it.key());
            const QRect is = after.value(it.key());
            // Each control's change is a rect of position and size differences. For example, the
            // scroll bar's is (400, 300, 0, 0): it moves but keeps its size.
            const QRect change(is.x() - was.x(), is.y() - was.y(), is.width() - was.width(),
                               is.height() - was.height());
            QVERIFY2(change == it.value(), qPrintable(it.key()));
        }
    }

    void theNarrowestWindowKeepsEveryControlWholeAndApart() {
        WriteFrames(*dir_ / "full.kss", 1725);
        Open({Path("full.kss")});
        // The last slot of a full table gives the counter its longest text while the size is
        // measured.
        ScrollBar()->setValue(50000);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QStringList containers{"clientArea", "recordGroup", "chartGroup"};
        QStringList overlapsLaidOut;
        for (const QString& name : containers) {
            overlapsLaidOut += Overlaps(Find<QWidget>(window_.get(), name));
        }
        // The baseline overlaps come from the laid-out size, since the layout may overlap some
        // controls at any size.
        const QSize smallest = window_->minimumSizeHint();
        // The smallest size must be smaller in both ways, or the resize below would test nothing
        // new.
        QVERIFY(smallest.width() < window_->width() && smallest.height() < window_->height());
        window_->resize(smallest);
        QTRY_COMPARE(window_->size(), smallest);
        QStringList overlapsSmallest;
        for (const QString& name : containers) {
            overlapsSmallest += Overlaps(Find<QWidget>(window_.get(), name));
        }
        QCOMPARE(overlapsSmallest, overlapsLaidOut); // only those the layout has anyway
        const QRect client = window_->centralWidget()->rect();
        for (const auto& [name, place] : Places(window_.get()).asKeyValueRange()) {
            QVERIFY2(client.contains(place), qPrintable(name));
        }
        for (int channel = 0; channel < kChannelCount; ++channel) {
            // Each channel button must be at least as wide as its size hint, so its text is not
            // cut.
            QVERIFY2(ChannelButton(channel)->width() >= ChannelButton(channel)->sizeHint().width(),
                     qPrintable(ChannelButton(channel)->text()));
        }
    }

    void sizeAndPlaceAreRememberedAcrossRuns() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QRect chosen(40, 30, 760, 520);
        // QTRY_COMPARE waits, since the platform may apply the new geometry only after events run.
        window_->setGeometry(chosen);
        QTRY_COMPARE(window_->geometry(), chosen);
        window_->close();
        // The new window gets seams for the same folder, so it reads the same settings.ini the
        // closed one used.
        window_ = std::make_unique<MainWindow>(SeamsFor(recorder_, Q(dir_->Path())));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(window_->geometry(), chosen);
    }
};

QTEST_MAIN(WindowSizeTest)
#include "window_size_test.moc"
