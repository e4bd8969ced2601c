// What the user sees and what the editor does agree: after playback, in the
// property grid, on double-clicks, in the lyric box, with the edit cursor, the
// status bar, the caption, the wheel and the page keys.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "harmony/DialogDriver.h"
#include "model/CellGrid.h"
#include "model/UiHost.h"

class ViewAgreementTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    lumora::EditState& state() { return window->editState(); }

    // Measures of the main melody, each with another degree on its first beat,
    // written as the editor writes them; the scroll bar reaches the end.
    void writeMeasures(int count) {
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        for (int m = 0; m < count; ++m) {
            // A write past the end adds a measure whose first beat is the
            // old end column (column 1 for the first measure).
            const auto end = song().SongHeader.EndColumn;
            song().Tracks[1].writeYin(ctx, end, 0, 0);
            song().Tracks[1].writeYin(ctx, end, static_cast<std::uint8_t>(2 + m % 7), 0);
        }
        window->HSCROLL->setMaximum(song().SongHeader.EndColumn);
        window->MPaintAll();
    }
    QString statusText(const char* name) {
        auto* label = window->findChild<QLabel*>(QString::fromUtf8(name));
        return label ? label->text() : QStringLiteral("(no label)");
    }
    void sendMouse(QEvent::Type type, int column, int row) {
        const QPointF at = cellCentre(column, row);
        QMouseEvent event(type, at, window->EDITWINDOW->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window->EDITWINDOW, &event);
    }

  private slots:
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    // Playback turned pages: the scroll bar stands on a later page when it
    // stops. The surface must show that page, where the next click writes.
    void afterPlaybackTheSurfaceShowsTheScrollBarsPage() {
        writeMeasures(30);
        window->playCommand();
        QCOMPARE(window->HSCROLL->value(), 0);
        window->HSCROLL->setValue(100);  // as the page turns move it
        window->toolbarStopCommand();
        const QImage shown = window->scorePicture().copy();
        window->MPaintAll();  // the picture at the scroll bar's value
        QVERIFY(shown == window->scorePicture());

        // New song after playback: column 0, its opening bar in view.
        window->playCommand();
        window->HSCROLL->setValue(150);
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        ModalSteps steps(*window->newGequ, [&] { window->newGequ->Command2->click(); });
        window->newSongCommand();
        QVERIFY(steps.closedByTheSteps());
        QCOMPARE(window->HSCROLL->value(), 0);
        QCOMPARE(window->playback().IsPlaying, 0);
        const QImage fresh = window->scorePicture().copy();
        window->MPaintAll();
        QVERIFY(fresh == window->scorePicture());
    }

    // A song played to its end goes back to its start with the opening bar in view, and
    // Ctrl+Home shows that bar too; a stop by the user keeps the page it stopped on.
    void playbackEndAndCtrlHomeShowTheOpeningBar() {
        writeMeasures(2);
        window->SUDU_SLIDE->setValue(window->SUDU_SLIDE->maximum());
        window->playCommand();
        window->HSCROLL->setValue(5);  // as a page turn moves it
        QTRY_COMPARE_WITH_TIMEOUT(window->HSCROLL->value(), 0, 20000);
        const QImage shown = window->scorePicture().copy();
        window->MPaintAll();
        QVERIFY(shown == window->scorePicture());

        window->playCommand();
        window->HSCROLL->setValue(5);
        window->menuStopCommand();
        QTest::qWait(100);  // the stop the playback thread posts has come through
        QCOMPARE(window->HSCROLL->value(), 5);

        writeMeasures(30);
        window->EDITWINDOW->setFocus();
        QTest::keyClick(window->EDITWINDOW, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(window->HSCROLL->value() > 0);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(window->HSCROLL->value(), 0);
        QCOMPARE(state().CursorColumn, 1);
    }

    void pauseAndPlaybackEndAlsoDrawTheScrollBarsPage() {
        writeMeasures(30);
        for (int way = 0; way < 3; ++way) {
            window->playCommand();
            window->HSCROLL->setValue(50 + 50 * way);
            if (way == 0) {
                window->menuPauseCommand();
            } else if (way == 1) {
                window->menuStopCommand();
            } else {
                window->toolbarPauseCommand();
            }
            const QImage shown = window->scorePicture().copy();
            window->MPaintAll();
            QVERIFY2(shown == window->scorePicture(), qPrintable(QString::number(way)));
        }
    }

    // The grid scrolls with VSCROLL only: clicks on its last, half-shown row
    // and cursor keys leave it beside the view rows; rows 43 and 44 never show.
    void gridRowsStayLevelWithTheViewRows() {
        lumora::gui::PropertyGrid& grid = *window->grid;
        window->VSCROLL->setValue(3);
        const int firstScrolling = grid.rowViewportPosition(grid.topRow() - 1);
        const int fixedHeight = grid.rowViewportPosition(3) + grid.rowHeight(3);
        QCOMPARE(firstScrolling, fixedHeight);

        int lastShown = grid.topRow() - 1;
        while (lastShown + 1 < grid.rowCount() &&
               grid.rowViewportPosition(lastShown + 1) < grid.viewport()->height()) {
            ++lastShown;
        }
        const QRect cell = grid.visualRect(grid.model()->index(lastShown, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.center().x(), cell.top() + 2));
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(&grid, Qt::Key_Down);
        }
        QCOMPARE(grid.verticalScrollBar()->value(), 0);
        QCOMPARE(grid.rowViewportPosition(grid.topRow() - 1), fixedHeight);

        window->VSCROLL->setValue(16);
        QCOMPARE(grid.topRow(), 37);
        QCOMPARE(grid.rowViewportPosition(36), fixedHeight);
        QVERIFY(grid.isRowHidden(42));
        QVERIFY(grid.isRowHidden(43));
        window->VSCROLL->setValue(0);
        QCOMPARE(grid.rowViewportPosition(4), fixedHeight);
    }

    void commandsThatChangeLinesRefreshTheGrid() {
        writeMeasures(2);
        lumora::gui::PropertyGrid& grid = *window->grid;
        window->autoDrumsCommand();
        int drums = 0;
        for (int line = 0; line < lumora::kLines; ++line) {
            const QString kind = QString::fromStdString(song().Tracks[line].shuxing);
            QCOMPARE(grid.cellText(2 * line + 2, 2), kind);
            drums += kind == QStringLiteral("打击乐器") ? 1 : 0;
        }
        QCOMPARE(drums, 1);

        // The volume slider open over line 1, a change, then undo.
        const QRect volume = grid.visualRect(grid.model()->index(3, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, volume.center());
        QSlider* slider = window->gridEditors->Slider;
        QVERIFY(slider->isVisible());
        const int before = song().Tracks[1].Volume;
        slider->setValue(before == 10 ? 20 : 10);
        QVERIFY(song().Tracks[1].Volume != before);
        window->undoCommand();
        QCOMPARE(static_cast<int>(song().Tracks[1].Volume), before);
        QVERIFY(!slider->isVisible());
        QCOMPARE(grid.cellText(4, 1), QStringLiteral("音量=%1").arg(before));
    }

    // One press and release is one ApplyTool; a double-click past the end with
    // a note tool adds one measure, not two.
    void doubleClickAppliesTheToolOnce() {
        QCOMPARE(song().SongHeader.EndColumn, 1);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_0);
        // Both ways Qt may deliver the second press of a double-click.
        sendMouse(QEvent::MouseButtonPress, 5, 1);
        sendMouse(QEvent::MouseButtonRelease, 5, 1);
        sendMouse(QEvent::MouseButtonDblClick, 5, 1);
        sendMouse(QEvent::MouseButtonRelease, 5, 1);
        QCOMPARE(song().SongHeader.EndColumn, 10);
        sendMouse(QEvent::MouseButtonPress, 12, 1);
        sendMouse(QEvent::MouseButtonRelease, 12, 1);
        sendMouse(QEvent::MouseButtonDblClick, 12, 1);
        sendMouse(QEvent::MouseButtonRelease, 12, 1);
        QCOMPARE(song().SongHeader.EndColumn, 19);
        sendMouse(QEvent::MouseButtonPress, 20, 1);
        sendMouse(QEvent::MouseButtonRelease, 20, 1);
        sendMouse(QEvent::MouseButtonPress, 20, 1);
        sendMouse(QEvent::MouseButtonDblClick, 20, 1);
        sendMouse(QEvent::MouseButtonRelease, 20, 1);
        QCOMPARE(song().SongHeader.EndColumn, 28);

        // A quick second click on another cell is a click of its own.
        QTest::keyClick(window->EDITWINDOW, Qt::Key_5);
        sendMouse(QEvent::MouseButtonPress, 1, 1);
        sendMouse(QEvent::MouseButtonRelease, 1, 1);
        sendMouse(QEvent::MouseButtonDblClick, 3, 1);
        sendMouse(QEvent::MouseButtonRelease, 3, 1);
        QCOMPARE(song().ScoreGrid.note(1, 1), 6);
        QCOMPARE(song().ScoreGrid.note(3, 1), 6);
    }

    void lyricBoxShowsItsRoomAndTakesEnterAndEsc() {
        writeMeasures(2);
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        QVERIFY(lumora::setLineKind(ctx, 2, "歌词"));
        lumora::gui::LyricEditBox* box = window->GeCiEdit;
        window->MPaintAll();
        clickCell(4, 2);
        QVERIFY(box->isVisible());
        QVERIFY(!window->EDITWINDOW->cursorFrame());  // the box shows where typing goes
        QVERIFY(box->roomNote()->isVisible());
        // Each measure sings one note, on its first beat: the word goes there.
        typeText(box, QStringLiteral("我"));
        QVERIFY(box->roomNote()->text().contains(QStringLiteral("我")));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QVERIFY(!box->roomNote()->isVisible());
        QVERIFY(window->EDITWINDOW->hasFocus());
        QVERIFY(window->EDITWINDOW->cursorFrame());
        const std::u32string& geci = song().Tracks[2].geci;
        QCOMPARE(geci.substr(0, 3), std::u32string(U"\u3000我\u3000"));

        clickCell(4, 2);
        QCOMPARE(box->text(), QStringLiteral("我"));
        typeText(box, QStringLiteral("呀"));
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!box->isVisible());
        QCOMPARE(geci.substr(0, 3), std::u32string(U"\u3000我\u3000"));

        // A measure's words stop at its closing bar: more than its notes take
        // is refused, and the next measure's words stay.
        clickCell(12, 2);
        typeText(box, QStringLiteral("后"));
        QTest::keyClick(box, Qt::Key_Return);
        clickCell(4, 2);
        box->selectAll();
        typeText(box, QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(box->text(), QStringLiteral("一二三四五六七八九十"));
        const QString refusal = QString::fromStdString(lumora::tooManySyllablesMessage(9));
        QVERIFY(box->roomNote()->text().endsWith(refusal));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(services->messages.back().text, refusal);
        QCOMPARE(
            geci.substr(1, 12),
            std::u32string(U"我\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000后\u3000\u3000"));
    }

    void cursorKeysMoveTheFrameOverCharacters() {
        writeMeasures(3);  // bars at 0, 9, 18, 27; a note on each first beat
        clickCell(1, 1);
        const auto frameAt = [&](int column, int row) {
            const auto& layout = window->layout();
            return QRect(column * layout.ColumnWidth / 15, row * layout.LineHeight / 15,
                         layout.ColumnWidth / 15, layout.LineHeight / 15);
        };
        QCOMPARE(window->EDITWINDOW->cursorFrame(), std::optional<QRect>(frameAt(1, 1)));
        std::vector<int> columns;
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(window->EDITWINDOW, Qt::Key_Right);
            columns.push_back(state().CursorColumn);
            QVERIFY(lumora::cellCode(song().ScoreGrid.note(state().CursorColumn, 1)) !=
                    lumora::kCodeBar);
            QVERIFY(song().ScoreGrid.note(state().CursorColumn, 1) != 0);
        }
        QVERIFY(std::is_sorted(columns.begin(), columns.end()));
        QVERIFY(columns.back() > 9);  // over the bar line into measure 2
        QCOMPARE(window->EDITWINDOW->cursorFrame(),
                 std::optional<QRect>(frameAt(columns.back(), 1)));
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Home);
        QCOMPARE(state().CursorColumn, 10);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_End);
        QCOMPARE(state().CursorColumn, 17);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Up);
        QCOMPARE(state().CursorRow, 0);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Down);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Down);
        QCOMPARE(state().CursorRow, 2);
        // Below the last row in view the lines scroll up.
        for (int i = 0; i < 25; ++i) {
            QTest::keyClick(window->EDITWINDOW, Qt::Key_Down);
        }
        QCOMPARE(lumora::lineOfRow(state().CursorRow,
                                   {static_cast<std::int16_t>(window->HSCROLL->value()),
                                    static_cast<std::int16_t>(window->VSCROLL->value())}),
                 20);
        QCOMPARE(window->VSCROLL->value(), 20 - state().CursorRow);
        // The tool stays; the picture itself holds no frame.
        QCOMPARE(state().ToolState, 0);
        const QImage withFrame = window->scorePicture().copy();
        window->MPaintAll();
        QVERIFY(withFrame == window->scorePicture());
    }

    void statusBarTellsPlaceToolAndPlayback() {
        writeMeasures(2);
        clickCell(1, 1);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_5);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_E);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_F);
        QTRY_COMPARE(statusText("statusPlace"), QStringLiteral("第 2 行  第 1 小节 第 1 拍"));
        QCOMPARE(statusText("statusTool"), QStringLiteral("工具：音符 5 上一点 1条下划线"));
        QCOMPARE(statusText("statusPlayback"), QStringLiteral("已停止"));
        QTest::keyClick(window->EDITWINDOW, Qt::Key_Right);
        QTRY_COMPARE(statusText("statusPlace"), QStringLiteral("第 2 行  第 1 小节 第 2 拍"));
        clickCell(12, 3);
        QTRY_COMPARE(statusText("statusPlace"), QStringLiteral("第 4 行  第 2 小节 第 2 拍"));
        window->playCommand();
        QTRY_COMPARE(statusText("statusPlayback"), QStringLiteral("正在播放"));
        window->menuPauseCommand();
        QTRY_COMPARE(statusText("statusPlayback"), QStringLiteral("已暂停"));
    }

    void captionMarksAChangedSong() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS"));
        addMeasureByClick(5, 1);
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));
        window->undoCommand();
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS"));
        window->GeQuMingCheng->setText(QStringLiteral("新歌"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Lumora---无标题.MUS*"));
        const QString file = QDir(dir.path()).filePath(QStringLiteral("song.MUS"));
        services->paths.push_back(file);
        QVERIFY(window->saveCommand());
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("song.MUS")));
        QVERIFY(!window->windowTitle().endsWith(QLatin1Char('*')));
    }

    void wheelAndPageKeysScrollTheScore() {
        writeMeasures(20);
        QWheelEvent down(QPointF(20, 20), window->EDITWINDOW->mapToGlobal(QPointF(20, 20)),
                         QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false);
        QCoreApplication::sendEvent(window->EDITWINDOW, &down);
        QCOMPARE(window->VSCROLL->value(), 2);
        QWheelEvent right(QPointF(20, 20), window->EDITWINDOW->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, -360), Qt::NoButton, Qt::ShiftModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->EDITWINDOW, &right);
        QCOMPARE(window->HSCROLL->value(), 3);
        QCOMPARE(window->VSCROLL->value(), 2);

        // A page is the columns in view, far more than the scroll bar's step.
        const int inView = window->EDITWINDOW->width() * 15 / window->layout().ColumnWidth;
        QVERIFY(inView > window->HSCROLL->pageStep());
        QTest::keyClick(window->EDITWINDOW, Qt::Key_PageDown);
        QCOMPARE(window->HSCROLL->value(), 3 + inView);
        QTest::keyClick(window->EDITWINDOW, Qt::Key_PageUp);
        QCOMPARE(window->HSCROLL->value(), 3);
        QVERIFY(window->minimumWidth() >= 800);
        QVERIFY(window->minimumHeight() >= 500);
    }

  private:
    QTemporaryDir dir;
};

QTEST_MAIN(ViewAgreementTest)
#include "ViewAgreementTest.moc"
