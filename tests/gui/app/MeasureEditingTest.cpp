// Selecting whole measures on the score and the commands that act on them:
// the 编辑 menu's shortcuts, the main toolbar, the clipboard and 快进.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QtTest>

#include "WindowFixture.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

using lumora::MeasureRange;

class MeasureEditingTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->EDITWINDOW, k, modifiers);
    }
    QAction* action(const char* name) { return window->action(QString::fromUtf8(name)); }
    int measures() { return lumora::measureCount(song()); }
    // The main melody's first note of each measure, as note codes.
    std::vector<int> openingNotes() {
        std::vector<int> notes;
        const std::vector<std::int16_t> bars = lumora::barColumns(song());
        for (std::size_t m = 0; m + 1 < bars.size(); ++m) {
            notes.push_back(song().ScoreGrid.note(bars[m] + 1, 1));
        }
        return notes;
    }
    // Appends a measure that opens with the note of the digit key: a click
    // past the song's end adds an empty measure, a click on its first column
    // writes the note.
    void appendMeasure(Qt::Key digit) {
        const int first = song().SongHeader.EndColumn;
        clickCell(60, 1);
        key(digit);
        clickCell(first, 1);
        key(Qt::Key_Escape);  // back to no tool: clicks only place the cursor
    }
    void shiftClickCell(int column, int row) {
        QTest::mouseClick(window->EDITWINDOW, Qt::LeftButton, Qt::ShiftModifier,
                          cellCentre(column, row));
    }
    std::optional<lumora::MeasureBlock> clipboardBlock() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const QString type = QString::fromUtf8(lumora::kMeasureMimeType);
        if (data == nullptr || !data->hasFormat(type)) {
            return std::nullopt;
        }
        return lumora::decodeMeasureBlock(data->data(type).toStdString());
    }

  private slots:
    void init() {
        QGuiApplication::clipboard()->clear();
        openWindow();
        // Measures 1, 2, 3 open with the notes 1, 2, 3 (codes 2, 3, 4);
        // their bars stand at columns 0, 9, 18 and 27.
        appendMeasure(Qt::Key_1);
        appendMeasure(Qt::Key_2);
        appendMeasure(Qt::Key_3);
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3, 4}));
    }
    void cleanup() { window.reset(); }

    void shiftClickSelectsMeasuresAndDrawsABandOverThePicture() {
        clickCell(2, 1);
        QVERIFY(!window->selection());
        const QImage before = window->scorePicture();
        shiftClickCell(12, 5);
        QCOMPARE(window->selection(), (MeasureRange{1, 2}));
        const int columnPixels = window->layout().ColumnWidth / 15;
        QCOMPARE(window->EDITWINDOW->selectionBand(),
                 QRect(0, 0, 19 * columnPixels, window->EDITWINDOW->height()));
        // The score picture itself stays as the renderer made it, and nothing was written.
        QCOMPARE(window->scorePicture(), before);
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3, 4}));

        // The anchor stays: a second Shift+click moves the other end.
        shiftClickCell(20, 1);
        QCOMPARE(window->selection(), (MeasureRange{1, 3}));
        key(Qt::Key_Escape);
        QVERIFY(!window->selection());
        QVERIFY(!window->EDITWINDOW->selectionBand());

        shiftClickCell(12, 1);
        clickCell(3, 1);  // a plain click clears it
        QVERIFY(!window->selection());
    }

    void shiftArrowsAndADragSelectToo() {
        clickCell(10, 1);
        key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(window->selection(), (MeasureRange{2, 2}));
        key(Qt::Key_End, Qt::ShiftModifier);
        key(Qt::Key_Right, Qt::ShiftModifier);
        key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(window->selection(), (MeasureRange{2, 3}));
        key(Qt::Key_Left);
        QVERIFY(!window->selection());

        // A drag with a note tool chosen selects and writes nothing.
        key(Qt::Key_5);
        const lumora::CellGrid grid = song().ScoreGrid;
        QTest::mousePress(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier, cellCentre(21, 1));
        QMouseEvent move(QEvent::MouseMove, cellCentre(3, 1),
                         window->EDITWINDOW->mapToGlobal(cellCentre(3, 1)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window->EDITWINDOW, &move);
        QTest::mouseRelease(window->EDITWINDOW, Qt::LeftButton, Qt::NoModifier, cellCentre(3, 1));
        QCOMPARE(window->selection(), (MeasureRange{1, 3}));
        QVERIFY(song().ScoreGrid == grid);
    }

    void copyAndPasteThroughTheClipboard() {
        QVERIFY(!action("粘贴")->isEnabled());
        QVERIFY(!action("MainToolBar:粘贴")->isEnabled());
        clickCell(2, 1);
        shiftClickCell(12, 1);
        key(Qt::Key_C, Qt::ControlModifier);
        const std::optional<lumora::MeasureBlock> block = clipboardBlock();
        QVERIFY(block);
        QCOMPARE(block->measures, 2);
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("1")));
        QVERIFY(action("粘贴")->isEnabled());
        QVERIFY(action("MainToolBar:粘贴")->isEnabled());

        // Ctrl+End puts the cursor at the song's end: the measures go after the last one.
        key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(window->editState().CursorColumn, 28);
        QVERIFY(!window->selection());
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3, 4, 2, 3}));
        QCOMPARE(window->HSCROLL->maximum(), song().SongHeader.EndColumn);

        // One undo step takes the paste back.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3, 4}));

        // Over a selection the block replaces it.
        clickCell(20, 1);
        shiftClickCell(20, 1);
        action("MainToolBar:粘贴")->trigger();
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3, 2, 3}));
        QVERIFY(!window->selection());
    }

    void cutInsertAndDeleteAreOneStepEach() {
        clickCell(12, 1);
        key(Qt::Key_Delete, Qt::ShiftModifier);  // 剪切: the cursor's measure
        QCOMPARE(openingNotes(), (std::vector<int>{2, 4}));
        QCOMPARE(clipboardBlock()->measures, 1);

        clickCell(2, 1);
        key(Qt::Key_Insert);
        QCOMPARE(measures(), 3);
        QCOMPARE(openingNotes()[0], 1);  // the empty measure's rest
        QCOMPARE(openingNotes()[1], 2);

        clickCell(2, 1);
        shiftClickCell(12, 1);
        key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(openingNotes(), (std::vector<int>{4}));

        for (const std::vector<int>& earlier :
             {std::vector<int>{1, 2, 4}, std::vector<int>{2, 4}, std::vector<int>{2, 3, 4}}) {
            action("撤销")->trigger();
            QCOMPARE(openingNotes(), earlier);
        }

        // The toolbar's Cut and Copy act like the menu entries.
        clickCell(20, 1);
        action("MainToolBar:Copy")->trigger();
        QCOMPARE(clipboardBlock()->cell(0, 1).note, 4);
        action("MainToolBar:Cut")->trigger();
        QCOMPARE(openingNotes(), (std::vector<int>{2, 3}));
    }

    void ctrlXStillQuits() {
        clickCell(2, 1);
        shiftClickCell(12, 1);
        key(Qt::Key_X, Qt::ControlModifier);
        // The changed song makes 退出 ask first; the scripted answer is Cancel.
        QCOMPARE(services->questions, 1);
        QCOMPARE(measures(), 3);
        QVERIFY(window->isVisible());
    }

    void foreignTextIsTypedAndOtherTimeClipboardsPasteNothing() {
        // Text from elsewhere is written into the cursor's measure as typed jianpu.
        QGuiApplication::clipboard()->setText(QStringLiteral("5 2 3 4 |"));
        QVERIFY(action("粘贴")->isEnabled());
        clickCell(11, 1);
        action("粘贴")->trigger();
        QCOMPARE(measures(), 3);
        QCOMPARE(openingNotes(), (std::vector<int>{2, 6, 4}));

        lumora::Song other;
        lumora::RecordingUiHost ui;
        lumora::NewSong(other, {.title = "x", .JiePai = lumora::kTime34}, ui);
        const lumora::MeasureBlock waltz = lumora::emptyMeasures(other, 1);
        auto data = std::make_unique<QMimeData>();
        const std::string bytes = lumora::encodeMeasureBlock(waltz);
        data->setData(QString::fromUtf8(lumora::kMeasureMimeType),
                      QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        QGuiApplication::clipboard()->setMimeData(data.release());
        QVERIFY(action("粘贴")->isEnabled());
        const lumora::CellGrid grid = song().ScoreGrid;
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].text, QStringLiteral("剪贴板中的小节节拍不同，不能粘贴。"));
        QCOMPARE(services->messages[0].title, QStringLiteral("简谱音乐"));
        QVERIFY(song().ScoreGrid == grid);
    }

    void fastForwardJumpsToTheNextPage() {
        // Thirty measures: the next page (from column 50) opens at the bar of column 54.
        key(Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 27; ++i) {
            action("插入小节")->trigger();
        }
        QCOMPARE(measures(), 30);
        QAction* fastForward = action("MainToolBar:快进");
        fastForward->trigger();  // nothing plays: nothing happens
        QCOMPARE(window->HSCROLL->value(), 0);

        window->playCommand();
        fastForward->trigger();
        QCOMPARE(window->HSCROLL->value(), 54);
        QVERIFY(window->playback().PlayColumn >= 54);
        QCOMPARE(window->playback().ResumeColumn, 0);
        window->menuStopCommand();
    }
};

QTEST_MAIN(MeasureEditingTest)
#include "MeasureEditingTest.moc"
