// The 视图 menu: the zoom levels, their shortcuts and the wheel, where a click lands and
// where the overlays stand at a level, and the level and window kept between runs.
#include <QAction>
#include <QFile>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <memory>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "gui/app/MainWindow.h"
#include "gui/app/WindowSettings.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PropertyGrid.h"
#include "playback/NullOut.h"
#include "view/Zoom.h"

using lumora::gui::MainWindow;

class ZoomTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    QTemporaryDir dir;

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window->EDITWINDOW, k, modifiers);
    }
    void wheel(int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 20);
        QWheelEvent event(at, window->EDITWINDOW->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->EDITWINDOW, &event);
    }
    // The layout values of the standard score font at 100 %.
    static lumora::ViewLayout standard() { return lumora::ViewLayout{}; }

    std::unique_ptr<lumora::gui::WindowSettings> settingsOf(MainWindow& w) {
        return std::make_unique<lumora::gui::WindowSettings>(
            w, std::make_unique<QSettings>(dir.filePath(QStringLiteral("lumora.conf")),
                                           QSettings::IniFormat));
    }

  private slots:
    void initTestCase() {
        // Nothing here may reach the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
    }
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    void entriesShortcutsAndWheelStepThroughTheLevels() {
        // The column the window measured is the standard 12 pixels here; the row is fixed.
        QCOMPARE(window->layout().ColumnWidth, standard().ColumnWidth);
        struct Step {
            std::function<void()> act;
            int level;
        };
        QAction* in = window->action(QStringLiteral("放大"));
        QAction* out = window->action(QStringLiteral("缩小"));
        const Step steps[] = {
            {[&] { key(Qt::Key_Equal); }, 125},
            {[&] { key(Qt::Key_Plus); }, 150},
            {[&] { in->trigger(); }, 200},
            {[&] { wheel(120, Qt::ControlModifier); }, 250},
            {[&] { wheel(240, Qt::ControlModifier); }, 300},  // two notches, one level left
            {[&] { key(Qt::Key_Equal); }, 300},
            {[&] { key(Qt::Key_Minus); }, 250},
            {[&] { out->trigger(); }, 200},
            {[&] { wheel(-120, Qt::ControlModifier); }, 150},
            {[&] { key(Qt::Key_0); }, 100},
            {[&] { key(Qt::Key_Minus); }, 100},
        };
        QSignalSpy changes(window.get(), &MainWindow::zoomChanged);
        int expectedChanges = 0;
        int previous = 100;
        for (const Step& step : steps) {
            step.act();
            QCOMPARE(window->zoom(), step.level);
            expectedChanges += step.level != previous ? 1 : 0;
            previous = step.level;
            // The values in force, the grid rows beside the view rows and the scroll steps.
            const lumora::ViewLayout at = lumora::zoomedLayout(standard(), step.level);
            QCOMPARE(window->layout().ColumnWidth, at.ColumnWidth);
            QCOMPARE(window->layout().LineHeight, at.LineHeight);
            QCOMPARE(window->grid->rowHeight(0) + window->grid->rowHeight(1), at.LineHeight / 15);
            QCOMPARE(window->HSCROLL->pageStep(), lumora::HScrollPageStep(step.level));
            QCOMPARE(window->VSCROLL->pageStep(), lumora::VScrollPageStep(step.level));
        }
        QCOMPARE(changes.size(), expectedChanges);
        // The plain wheel still scrolls the lines.
        wheel(-120, Qt::NoModifier);
        QCOMPARE(window->zoom(), 100);
        QCOMPARE(window->VSCROLL->value(), 1);
    }

    // At 150 % a column is 18 pixels and a view row 104: pixel (99, 156) is column 5 of row 1
    // (at 100 % it would be column 8 of row 2).
    void clickAt150PercentLandsOnTheCellUnderIt() {
        window->setZoom(150);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_0);  // a note tool, so the click adds a measure
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier, QPoint(99, 156));
        QCOMPARE(window->editState().CursorColumn, 5);
        QCOMPARE(window->editState().CursorRow, 1);
        QCOMPARE(window->EDITWINDOW->cursorFrame(), std::optional<QRect>(QRect(90, 104, 18, 104)));
        // That click added the first measure (bars at columns 0 and 9); a 5 goes to column 1.
        QCOMPARE(song().SongHeader.EndColumn, 10);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_5);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier, QPoint(27, 120));
        QCOMPARE(song().ScoreGrid.note(1, 1), 6);

        // The digit is drawn in its 18-pixel column, in the 36-pixel font.
        const QImage picture = window->scorePicture();
        QRect ink;
        for (int y = 104; y < 208; ++y) {
            for (int x = 12; x < 52; ++x) {  // the rest of column 3 starts at 54
                if (qGray(picture.pixel(x, y)) < 128) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY2(ink.left() >= 18 && ink.right() < 36,
                 qPrintable(QStringLiteral("%1..%2").arg(ink.left()).arg(ink.right())));
        QVERIFY2(ink.height() > 20, qPrintable(QString::number(ink.height())));

        // The selection band spans the measure's columns 0..9 at their zoomed width, and the
        // pointer is the tool's picture at 150 %.
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier, QPoint(27, 120));
        QCOMPARE(window->EDITWINDOW->selectionBand(),
                 std::optional<QRect>(QRect(0, 0, 180, window->EDITWINDOW->height())));
        QCOMPARE(window->cursor().pixmap().deviceIndependentSize().toSize(), QSize(48, 48));
    }

    // Enlarged, fewer columns fit; the cell the cursor stood on scrolls back into view.
    void zoomingInKeepsTheEditCursorInView() {
        const int lastWhole = window->EDITWINDOW->width() / 12 - 1;
        const int lastRow = window->EDITWINDOW->height() / 70 - 1;
        QVERIFY(lastRow >= 4);
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier,
                          QPoint(lastWhole * 12 + 6, lastRow * 70 + 35));
        QCOMPARE(window->editState().CursorColumn, lastWhole);
        QCOMPARE(window->editState().CursorRow, lastRow);
        QCOMPARE(window->HSCROLL->value(), 0);
        QCOMPARE(window->VSCROLL->value(), 0);
        // As far as a song of some length lets the view scroll.
        window->HSCROLL->setMaximum(500);

        window->setZoom(300);
        const lumora::EditState& cursor = window->editState();
        QVERIFY(window->HSCROLL->value() > 0);
        QCOMPARE(window->HSCROLL->value() + cursor.CursorColumn, lastWhole);
        QVERIFY((cursor.CursorColumn + 1) * 36 <= window->EDITWINDOW->width());
        // The same line, on a row that is whole on the surface (rows 0 and 1 never scroll).
        QCOMPARE(window->VSCROLL->value() + cursor.CursorRow, lastRow);
        QVERIFY(cursor.CursorRow == 2 ||
                (cursor.CursorRow + 1) * 210 <= window->EDITWINDOW->height());
        QVERIFY(window->VSCROLL->value() > 0);
    }

    void levelAndWindowComeBackOnRestart() {
        auto settings = settingsOf(*window);
        QVERIFY(!settings->restore());  // the first run: nothing kept yet
        window->setGeometry(60, 40, 1100, 700);
        window->action(QStringLiteral("放大"))->trigger();
        window->action(QStringLiteral("放大"))->trigger();
        QVERIFY(window->close());
        window.reset();

        openWindow();
        QCOMPARE(window->zoom(), 100);
        auto again = settingsOf(*window);
        QVERIFY(again->restore());
        QCOMPARE(window->zoom(), 150);
        QCOMPARE(window->size(), QSize(1100, 700));
        QCOMPARE(window->layout().ColumnWidth, 270);

        // A level that is none of the levels (written by hand) is left alone.
        QSettings(dir.filePath(QStringLiteral("lumora.conf")), QSettings::IniFormat)
            .setValue(QStringLiteral("view/zoom"), 175);
        window.reset();
        openWindow();
        auto third = settingsOf(*window);
        QVERIFY(third->restore());
        QCOMPARE(window->zoom(), 100);
    }

    // A first run starts at the level that suits the screen and keeps it; 实际大小 is one
    // key away and gives the standard pixels back, and a kept level wins over the screen.
    void firstRunPicksTheScreensLevelAndAKeptOneWins() {
        const QString path = dir.filePath(QStringLiteral("first-run.conf"));
        QFile::remove(path);
        const auto settingsFor = [&](std::int16_t screenLevel) {
            return std::make_unique<lumora::gui::WindowSettings>(
                *window, std::make_unique<QSettings>(path, QSettings::IniFormat),
                [screenLevel] { return screenLevel; });
        };
        auto first = settingsFor(lumora::firstRunZoom(3840, 1.0));
        QVERIFY(!first->restore());
        QCOMPARE(window->zoom(), 200);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("view/zoom")).toInt(),
                 200);

        key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(window->zoom(), 100);
        QCOMPARE(window->layout().ColumnWidth, standard().ColumnWidth);
        QCOMPARE(window->layout().LineHeight, standard().LineHeight);
        QVERIFY(window->close());
        first.reset();
        window.reset();

        openWindow();
        auto second = settingsFor(lumora::firstRunZoom(1920, 1.0));
        second->restore();
        QCOMPARE(window->zoom(), 100);
    }
};

QTEST_MAIN(ZoomTest)
#include "ZoomTest.moc"
