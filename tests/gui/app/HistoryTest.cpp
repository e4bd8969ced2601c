// 撤销 and 重做 on the main window: every command that changes the song is
// undone to the song before it, byte for byte as the song file would store it,
// and redone to the song after it.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>
#include <functional>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "files/SongFile.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/harmony/HeshengSelect.h"
#include "gui/harmony/SelectDiao.h"
#include "gui/rhythm/SelectDaJiJiezou.h"
#include "gui/view/ChannelDialog.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/InstrumentDialog.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "harmony/DialogDriver.h"
#include "playback/NullOut.h"

using lumora::gui::MainWindow;

namespace {

// A snapshot of what one command may change. The defaulted == compares all three fields, so a
// change to any one of them counts, and undo must give back every one of them.
struct State {
    std::vector<std::uint8_t> file;  // the song as the file would store it
    // The horizontal scroll bar's maximum, so that undoing a command that adds measures must also
    // give back the old scroll range.
    int scrollMax = 0;
    QString title;
    bool operator==(const State&) const = default;
};

}  // namespace

class HistoryTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // The song is encoded with the title box's current text as its title. The bytes are therefore
    // what a save would write right now, and a typed title shows up in them even before the song
    // takes it.
    State state() {
        return {lumora::encodeSongFile(song(), window->GeQuMingCheng->text().toStdString()).bytes,
                window->HSCROLL->maximum(), window->GeQuMingCheng->text()};
    }
    // Both actions are found by their menu text, so these are the same entries the 编辑 menu shows.
    QAction* undo() { return window->action(QStringLiteral("撤销")); }
    QAction* redo() { return window->action(QStringLiteral("重做")); }

    // The key is sent straight to EDITWINDOW, whichever widget holds the focus.
    void key(Qt::Key k) { QTest::keyClick(window->EDITWINDOW, k); }
    // gridRow counts from 1 and item() counts from 0. For example, clickGrid(4, 1) clicks item(3,
    // 1) at the centre of its rectangle in viewport coordinates.
    void clickGrid(int gridRow, int column) {
        lumora::gui::PropertyGrid& grid = *window->grid;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid.visualItemRect(grid.item(gridRow - 1, column)).center());
    }
    void setKind(int line, const char* kind) {
        // The kind cell of a line is taken as grid row 2 * line + 2 in column 2. For example,
        // setKind(3, ...) calls clickGrid(8, 2), which clicks item(7, 2).
        clickGrid(2 * line + 2, 2);
        QComboBox* kinds = window->gridEditors->shuxing_combo;
        // setCurrentIndex does not emit activated, because Qt emits it only for a user's pick. The
        // signal is sent by hand so the window reacts as it would to a real choice.
        kinds->setCurrentIndex(kinds->findText(QString::fromUtf8(kind)));
        emit kinds->activated(kinds->currentIndex());
        // Focus goes back to the score surface and away from the combo box.
        window->EDITWINDOW->setFocus();
    }

    // Scans columns 0 through EndColumn inclusive on one line and returns the first one whose cell
    // code matches, or -1 when none does. This lets a click aim at a cell wherever an earlier step
    // put it.
    int firstColumnOf(int line, std::uint8_t code) {
        for (int c = 0; c <= song().SongHeader.EndColumn; ++c) {
            if (lumora::cellCode(song().ScoreGrid.note(c, line)) == code) {
                return c;
            }
        }
        return -1;
    }
    // The same scan as firstColumnOf, but run from EndColumn down to 0, so it returns the last
    // match, or -1.
    int lastColumnOf(int line, std::uint8_t code) {
        for (int c = song().SongHeader.EndColumn; c >= 0; --c) {
            if (lumora::cellCode(song().ScoreGrid.note(c, line)) == code) {
                return c;
            }
        }
        return -1;
    }

    // Does, undoes and redoes one command, checking the song each time.
    void check(const char* name, const std::function<void()>& command) {
        // A closed dialog may leave the main window inactive, and focus-out events
        // (which end a lyric box, a name, the title) only reach an active window.
        window->activateWindow();
        // The command runs only once the window is active again; the wait is bounded by QTRY, and
        // a timeout fails the test under this command's name.
        QTRY_VERIFY2(window->isActiveWindow(), name);
        // Each state is taken after the previous check has finished, so a command is measured
        // against whatever the earlier commands left, not against a fresh song.
        const State before = state();
        command();
        // Pending events run first, so edits that finish on focus-out are in the song before the
        // after-state is read.
        QCoreApplication::processEvents();
        const State after = state();
        // Without this the undo check below would pass for a command that did nothing.
        QVERIFY2(after != before, name);
        QVERIFY2(undo()->isEnabled(), name);
        undo()->trigger();
        QVERIFY2(state() == before, name);
        QVERIFY2(redo()->isEnabled(), name);
        redo()->trigger();
        QVERIFY2(state() == after, name);
        // After the newest step is redone, nothing is left to redo, so each check leaves the
        // history in a line with no redo branch.
        QVERIFY2(!redo()->isEnabled(), name);
    }

  private slots:
    // Every test function starts on a new window and song. Resetting the pointer in cleanup
    // destroys that window.
    void init() { openWindow(); }
    void cleanup() { window.reset(); }

    // All the checks work on one song in this order, and later commands rely on earlier ones. The
    // eraser removes the sharp placed just before it, and the lyrics go onto the line the step
    // before them made a lyrics line.
    void everyCommandUndoesAndRedoes() {
        // A new window has nothing to undo.
        QVERIFY(!undo()->isEnabled());
        check("a click past the end", [&] { addMeasureByClick(5, 1); });
        check("a note from the keys", [&] {
            clickCell(1, 1);
            key(Qt::Key_5);
            key(Qt::Key_F);
            key(Qt::Key_Space);
        });
        check("a sharp", [&] {
            key(Qt::Key_8);
            clickCell(1, 1);
        });
        check("the eraser on the sharp", [&] {
            key(Qt::Key_Q);
            clickCell(1, 1);
        });
        check("the tie mark", [&] {
            window->noteToolBars().button(QStringLiteral("YLianYin"))->trigger();
            clickCell(firstColumnOf(1, 6), 1);
        });
        check("a triplet group", [&] {
            window->noteToolBars().button(QStringLiteral("Y3LianYin"))->trigger();
            key(Qt::Key_3);
            key(Qt::Key_F);                    // three triplet eighths
            clickCell(lastColumnOf(1, 1), 1);  // into the last quarter rest
            window->noteToolBars().button(QStringLiteral("Y3LianYin"))->trigger();
        });
        check("自动配置和弦", [&] { window->action(QStringLiteral("自动配置和弦"))->trigger(); });
        check("a chord cell", [&] {
            lumora::HeshengSelect& dialog = *window->heshengSelect;
            // The steps are handed over before the click that shows the dialog, so they have
            // something to act on once the dialog is up.
            ModalSteps steps(dialog, [&] {
                dialog.Option4->click();
                dialog.Command2->click();
            });
            clickCell(1, 0);
        });
        check("自动配置打击乐器",
              [&] { window->action(QStringLiteral("自动配置打击乐器"))->trigger(); });
        check("自动配置低声部",
              [&] { window->action(QStringLiteral("自动配置低声部"))->trigger(); });
        check("a kind", [&] { setKind(3, "打击乐器"); });
        check("a drum pattern", [&] {
            lumora::Select_DaJi_jiezou& dialog = *window->drumDialog;
            ModalSteps steps(dialog, [&] {
                // The pattern is set as a field of the dialog, not through one of its controls.
                dialog.JieZou = 5;
                dialog.Command1->click();
            });
            clickCell(1, 3);
        });
        check("a lyrics line", [&] { setKind(4, "歌词"); });
        check("lyrics", [&] {
            clickCell(2, 4);
            // The box must hold the focus before typing, and it must be hidden before the check
            // reads the song, so that its text has reached the cells.
            QTRY_VERIFY(window->GeCiEdit->hasFocus());
            window->GeCiEdit->clear();
            typeText(window->GeCiEdit, QStringLiteral("春天"));
            window->EDITWINDOW->setFocus();
            QTRY_VERIFY(!window->GeCiEdit->isVisible());
        });
        check("a name", [&] {
            clickGrid(5, 1);
            QLineEdit* name = window->gridEditors->name_text;
            QTRY_VERIFY(name->hasFocus());
            typeText(name, QStringLiteral("笛子"));
            window->EDITWINDOW->setFocus();
        });
        check("a volume drag", [&] {
            clickGrid(4, 1);
            QSlider* volume = window->gridEditors->Slider;
            // Holding the slider down around two value changes makes them a single drag, and the
            // check expects one undo to take back both.
            volume->setSliderDown(true);
            volume->setValue(30);
            volume->setValue(40);
            volume->setSliderDown(false);
            window->EDITWINDOW->setFocus();
        });
        check("an instrument", [&] {
            lumora::select_yueqi_form& dialog = *window->instrumentDialog;
            ModalSteps steps(dialog, [&] {
                dialog.YueQiList->setCurrentRow(40);
                dialog.YueQiList_Click();
                dialog.Command2->click();
            });
            clickGrid(3, 2);
        });
        check("a channel", [&] {
            lumora::tongdaoSelect& dialog = *window->channelDialog;
            ModalSteps steps(dialog, [&] {
                dialog.UPDOWN->setValue(9);
                dialog.OK_BUTTON->click();
            });
            clickGrid(3, 3);
        });
        check("the key", [&] {
            ModalSteps steps(*window->selectDiao, [&] {
                window->selectDiao->Diao_option->button(7)->click();
                window->selectDiao->Command2->click();
            });
            window->Diao_button->click();
        });
        check("the tempo slider", [&] {
            QSlider* tempo = window->SUDU_SLIDE;
            tempo->setSliderDown(true);
            tempo->setValue(90);
            tempo->setValue(95);
            tempo->setSliderDown(false);
            emit tempo->sliderReleased();
        });
        check("the title box", [&] {
            window->GeQuMingCheng->setFocus();
            QTRY_VERIFY(window->GeQuMingCheng->hasFocus());
            window->GeQuMingCheng->selectAll();
            typeText(window->GeQuMingCheng, QStringLiteral("新歌"));
            window->EDITWINDOW->setFocus();
        });
        // These checks run after every command was redone, so the song ends in the final state of
        // each step: no message box, tempo 95 from the last drag, and key button 7 as 1=G.
        QVERIFY(services->messages.empty());
        QCOMPARE(window->SUDU_SLIDE->value(), 95);
        QCOMPARE(window->Diao_button->text(), QStringLiteral("1=G"));
    }

    void undoingToTheSavedSongMakesItUnchangedAgain() {
        // A measure is added first, so the song has something to save.
        addMeasureByClick(5, 1);
        // The scripted save dialog answers with a file in the system temp folder.
        services->paths = {QDir::temp().filePath(QStringLiteral("lumora-history.MUS"))};
        QVERIFY(window->saveCommand());
        // The change made after the save is what gets undone below.
        key(Qt::Key_2);
        clickCell(1, 1);
        QVERIFY(window->isModified());
        undo()->trigger();
        // Undo that lands exactly on the saved song makes the window unchanged again, and redo
        // makes it changed once more.
        QVERIFY(!window->isModified());
        redo()->trigger();
        QVERIFY(window->isModified());
        QFile::remove(QDir::temp().filePath(QStringLiteral("lumora-history.MUS")));
    }

    void newSongClearsTheHistory() {
        addMeasureByClick(5, 1);
        QVERIFY(undo()->isEnabled());
        // Discard answers the unsaved-changes question that the added measure raises, and Command2
        // confirms the new-song dialog.
        services->saveAnswer = lumora::gui::SaveChangesAnswer::Discard;
        ModalSteps steps(*window->newGequ, [&] { window->newGequ->Command2->click(); });
        window->newSongCommand();
        QVERIFY(steps.closedByTheSteps());
        QVERIFY(!undo()->isEnabled());
        QVERIFY(!redo()->isEnabled());
    }

    // Opening the lyric box takes the focus from the title box while the command
    // holds the song: the title's step comes after the command, not inside it.
    void focusTakenInsideACommandRecordsAfterIt() {
        addMeasureByClick(5, 1);
        setKind(2, "歌词");
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        window->GeQuMingCheng->setFocus();
        QTRY_VERIFY(window->GeQuMingCheng->hasFocus());
        window->GeQuMingCheng->selectAll();
        typeText(window->GeQuMingCheng, QStringLiteral("秋天"));
        window->editState().CursorRow = 2;
        window->editState().CursorColumn = 3;
        window->applyToolAtCursor();
        QVERIFY(window->GeCiEdit->isVisible());
        QTRY_VERIFY(window->GeCiEdit->hasFocus());
        QCoreApplication::processEvents();
        window->GeCiEdit->hide();  // the box's own step is not the point here
        undo()->trigger();
        // A single undo brings back the default title, which shows the title's edit is the newest
        // step on the history.
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("无标题"));
        redo()->trigger();
        QCOMPARE(window->GeQuMingCheng->text(), QStringLiteral("秋天"));
    }

    void toolbarCutCopyPasteStillDoNothing() {
        addMeasureByClick(5, 1);
        const State before = state();
        for (const char* key : {"Cut", "Copy", "粘贴"}) {
            // The "MainToolBar:" prefix selects the toolbar's actions, not the 编辑 menu's entries.
            window->action(QStringLiteral("MainToolBar:") + QString::fromUtf8(key))->trigger();
        }
        QVERIFY(state() == before);
        // No redo became possible, which shows none of the three actions undid anything.
        QVERIFY(!redo()->isEnabled());
    }
};

QTEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
