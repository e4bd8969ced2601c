// Editing on the main window with the mouse, the keyboard and the note
// toolbars, as a user does it.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>

#include "ScriptedServices.h"
#include "WindowFixture.h"
#include "editing/EditContext.h"
#include "editing/LineProperties.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MeasureLayout.h"
#include "gui/app/MainWindow.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/harmony/HeshengSelect.h"
#include "gui/rhythm/SelectDaJiJiezou.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "harmony/DialogDriver.h"
#include "harmony/HexianLayout.h"
#include "model/UiHost.h"
#include "playback/NullOut.h"

using lumora::gui::MainWindow;
using lumora::gui::NoteToolBars;

// Tests use the window, song(), services and the click helpers that WindowFixture provides.
class EditingTest : public QObject, public WindowFixture {
    Q_OBJECT

  private:
    // Cursor position, current tool, octave shift, time code and triplet mode are all read from
    // this state.
    lumora::EditState& state() { return window->editState(); }

    // Sends each key as a press and release to the drawing widget, in the order given and without
    // modifiers.
    void keys(std::initializer_list<Qt::Key> pressed) {
        for (Qt::Key key : pressed) {
            QTest::keyClick(window->EDITWINDOW, key);
        }
    }
    // Triggers the action without any mouse event. A failing QVERIFY here returns only from this
    // helper; the failure is still recorded, but the calling test keeps running.
    void clickButton(const char* key) {
        QAction* button = window->noteToolBars().button(QString::fromUtf8(key));
        QVERIFY(button != nullptr);
        button->trigger();
    }

  private slots:
    // Runs before every test, so each starts with a new window holding exactly one measure.
    void init() {
        openWindow();
        // A click past the end adds the first measure: bars at columns 0 and 9.
        addMeasureByClick(5, 1);
        QCOMPARE(song().SongHeader.EndColumn, 10);
    }
    // Destroying the window after each test keeps one test's edits out of the next.
    void cleanup() { window.reset(); }

    // With no tool chosen, clicks past the end only move the cursor and leave the grid untouched.
    // Once key 3 picks a note tool, a click past the end adds a measure of nine more columns:
    // EndColumn goes from 10 to 19, with the closing bar at 18.
    void clickPastTheEndAddsAMeasureOnlyWithATool() {
        const lumora::CellGrid before = song().ScoreGrid;
        clickCell(14, 1);
        clickCell(20, 3);
        QCOMPARE(song().SongHeader.EndColumn, 10);
        QVERIFY(song().ScoreGrid == before);
        QCOMPARE(state().CursorColumn, 20);
        QCOMPARE(state().CursorRow, 3);

        keys({Qt::Key_3});
        clickCell(14, 1);
        QCOMPARE(song().SongHeader.EndColumn, 19);
        QCOMPARE(song().ScoreGrid.note(18, 1), lumora::kCodeBar);
    }

    // The stored note code is one above the degree typed: key 5 stores 6, just as key 3 stores 4
    // in the eraser test. Space moves the cursor on from column 1 to 2.
    void keysWriteADottedEighthAndMoveTheCursor() {
        clickCell(1, 1);
        QCOMPARE(state().CursorRow, 1);
        QCOMPARE(state().CursorColumn, 1);
        keys({Qt::Key_5, Qt::Key_E, Qt::Key_E, Qt::Key_F, Qt::Key_Space});
        QCOMPARE(song().ScoreGrid.note(1, 1), 6);
        QCOMPARE(song().ScoreGrid.attr(1, 1), 0x21);
        QCOMPARE(state().CursorColumn, 2);
        // The numeric pad's digits are no tools.
        QTest::keyClick(window->EDITWINDOW, Qt::Key_3, Qt::KeypadModifier);
        // ToolState keeps the value that key 5 set, so the keypad 3 changed nothing.
        QCOMPARE(state().ToolState, 6);
    }

    // Toolbar dot buttons set OctaveShift directly, and the chosen button stays checked.
    void octaveDotsFromTheToolbarAndFromTheKeys() {
        clickButton("Y1");
        clickButton("S1Dian");
        QCOMPARE(state().OctaveShift, 1);
        clickButton("X2Dian");
        QCOMPARE(state().OctaveShift, -2);
        QVERIFY(window->noteToolBars().button(QStringLiteral("X2Dian"))->isChecked());

        keys({Qt::Key_1, Qt::Key_E});
        // Starting from -2, the keys 1 and E end at +1, not at -1.
        QCOMPARE(state().OctaveShift, 1);  // a high 1 from the keys

        keys({Qt::Key_4});
        // After a note key, four D presses step down to -3 and then wrap to 0.
        const int cycle[] = {-1, -2, -3, 0};
        for (int expected : cycle) {
            keys({Qt::Key_D});
            QCOMPARE(state().OctaveShift, expected);
        }
        keys({Qt::Key_D, Qt::Key_E});
        // E after a single D lands on +1 rather than back on 0.
        QCOMPARE(state().OctaveShift, 1);
    }

    // buttonAt counts actions by position, separators included: action 5 of Tool_Time is the
    // three-underline button and action 25 of Tool is the triplet toggle.
    void tripletModeDisablesThreeUnderlinesButNotTheKey() {
        QAction* three = NoteToolBars::buttonAt(*window->Tool_Time, 5);
        QAction* triplet = NoteToolBars::buttonAt(*window->Tool, 25);
        QVERIFY(three->isEnabled());
        clickButton("Y3LianYin");
        QVERIFY(!three->isEnabled());
        QVERIFY(triplet->isChecked());
        QCOMPARE(state().TripletMode, -1);
        clickButton("Y3");
        // The disabled button does not block the key, so three F presses still reach time code 3.
        keys({Qt::Key_F, Qt::Key_F, Qt::Key_F});
        QCOMPARE(state().TimeCode, 3);
        clickButton("Y3LianYin");
        QVERIFY(three->isEnabled());
        QVERIFY(!triplet->isChecked());
    }

    // The keys of the buttons that look pressed, toolbar by toolbar.
    QStringList pressedButtons() {
        // Bars are read in the order Tool, Tool_dian, Tool_Time, so an expected list reads as the
        // note tool, then the triplet toggle when it is on, then the dot, then the time.
        QStringList pressed;
        for (QToolBar* bar : {window->Tool, window->Tool_dian, window->Tool_Time}) {
            for (QAction* action : bar->actions()) {
                if (action->isChecked()) {
                    pressed << action->data().toString();
                }
            }
        }
        return pressed;
    }
    // Unlike clickButton, this clicks the button's widget with the mouse, exercising the toolbar's
    // own click path.
    void clickOnToolbar(QToolBar* bar, const char* key) {
        QAction* button = window->noteToolBars().button(QString::fromUtf8(key));
        QVERIFY(button != nullptr);
        QTest::mouseClick(bar->widgetForAction(button), Qt::LeftButton);
    }

    void toolbarsShowTheToolWhateverChoseIt() {
        using L = QStringList;
        QCOMPARE(pressedButtons(), (L{"Kong", "KongDian", "Time0"}));
        keys({Qt::Key_5, Qt::Key_E});
        QCOMPARE(pressedButtons(), (L{"Y5", "S1Dian", "Time0"}));
        keys({Qt::Key_E, Qt::Key_F, Qt::Key_F});
        QCOMPARE(pressedButtons(), (L{"Y5", "S2Dian", "Time2"}));

        // Choosing a note with the mouse resets the dots and the time to none.
        clickOnToolbar(window->Tool, "Y3");
        QCOMPARE(pressedButtons(), (L{"Y3", "KongDian", "Time0"}));
        clickOnToolbar(window->Tool, "Y3");  // clicking the pressed button keeps it pressed
        QCOMPARE(pressedButtons(), (L{"Y3", "KongDian", "Time0"}));
        clickOnToolbar(window->Tool_dian, "S3Dian");
        clickOnToolbar(window->Tool_Time, "Time1");
        QCOMPARE(pressedButtons(), (L{"Y3", "S3Dian", "Time1"}));
        // D from three dots up goes straight to one dot down, not to two up.
        keys({Qt::Key_D});
        QCOMPARE(pressedButtons(), (L{"Y3", "X1Dian", "Time1"}));

        clickOnToolbar(window->Tool, "Y3LianYin");
        QCOMPARE(pressedButtons(), (L{"Y3", "Y3LianYin", "KongDian", "Time0"}));
        QVERIFY(!window->noteToolBars().button(QStringLiteral("Time3"))->isEnabled());
        keys({Qt::Key_F, Qt::Key_F, Qt::Key_F});  // the key still reaches three underlines
        // With the triplet toggle on, the disabled Time3 still shows as pressed when the keys
        // choose it.
        QCOMPARE(pressedButtons(), (L{"Y3", "Y3LianYin", "KongDian", "Time3"}));

        // Dots are for notes: a click on the rest tool's dots, or a key, leaves none.
        keys({Qt::Key_0});
        clickOnToolbar(window->Tool_dian, "X2Dian");
        // The rest tool refuses the clicked dot, and choosing the rest also resets the time to
        // Time0.
        QCOMPARE(pressedButtons(), (L{"Y0", "Y3LianYin", "KongDian", "Time0"}));
        keys({Qt::Key_Escape});
        // Escape drops the note tool but leaves the triplet toggle pressed.
        QCOMPARE(pressedButtons(), (L{"Kong", "Y3LianYin", "KongDian", "Time0"}));
    }

    void toolbarsHoldTheirButtonsAndTooltips() {
        // The count of 26 includes separators such as the one at position 12.
        QCOMPARE(window->Tool->actions().size(), 26);
        QCOMPARE(NoteToolBars::buttonAt(*window->Tool, 11)->toolTip(),
                 QStringLiteral("音符 7,(按键7）"));
        QCOMPARE(NoteToolBars::buttonAt(*window->Tool, 3)->toolTip(), QStringLiteral("橡皮擦"));
        QVERIFY(NoteToolBars::buttonAt(*window->Tool, 12)->isSeparator());
        QCOMPARE(NoteToolBars::buttonAt(*window->Tool_dian, 9)->toolTip(),
                 QStringLiteral("上三点，按键（E）三次"));
        QCOMPARE(NoteToolBars::buttonAt(*window->Tool_Time, 3)->toolTip(),
                 QStringLiteral("按键（F）"));
    }

    // Without an explicit tooltip, a QAction's toolTip falls back to its text. These rows check
    // that the KongDian and no-underline buttons stay silent while their neighbours keep their
    // hints.
    void buttonsWithoutAHintShowNoTooltip_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("KongDian") << "Tool_dian" << 2 << "";
        QTest::newRow("no underline") << "Tool_Time" << 2 << "";
        QTest::newRow("X1Dian") << "Tool_dian" << 3 << "下一点，按键（D）";
        QTest::newRow("one underline") << "Tool_Time" << 3 << "按键（F）";
    }
    void buttonsWithoutAHintShowNoTooltip() {
        QFETCH(QString, bar);
        QFETCH(int, number);
        QFETCH(QString, shown);
        QToolBar* toolbar = window->findChild<QToolBar*>(bar);
        QVERIFY(toolbar != nullptr);
        QAction* action = NoteToolBars::buttonAt(*toolbar, number);
        QWidget* button = toolbar->widgetForAction(action);
        // Both the action and its toolbar widget are checked, because the widget can carry its own
        // tooltip apart from the action.
        QCOMPARE(action->toolTip(), shown);
        QCOMPARE(button->toolTip(), shown);

        // What hovering does: the button gets a tooltip event.
        QToolTip::hideText();
        const QPoint at = button->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &hover);
        // A hidden tooltip is read as an empty string, which is what the silent buttons expect.
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), shown);
        QToolTip::hideText();
    }

    void eraserRefusesNotesAndEmptiesSharps() {
        keys({Qt::Key_3});
        clickCell(1, 1);  // degree 3 in column 1
        clickButton("Rubber");
        clickCell(1, 1);
        // Erasing a note is refused with exactly one message, and the note code 4 for degree 3
        // remains.
        QCOMPARE(services->messages.size(), std::size_t{1});
        QCOMPARE(services->messages[0].text,
                 QStringLiteral("你不能擦除该音符，但你可以在该位置写上休止符！"));
        QCOMPARE(services->messages[0].title, QStringLiteral("简谱音乐"));
        QCOMPARE(song().ScoreGrid.note(1, 1), 4);

        keys({Qt::Key_8});
        clickCell(1, 1);  // a sharp before the note
        const int sharpColumn = 1;
        QCOMPARE(song().ScoreGrid.note(sharpColumn, 1), lumora::kCodeSharp);
        keys({Qt::Key_Q});
        // Emptying the sharp with the tool chosen by Q raises no message, so the count stays at
        // one.
        clickCell(sharpColumn, 1);
        QCOMPARE(song().ScoreGrid.note(sharpColumn, 1), 0);
        QCOMPARE(services->messages.size(), std::size_t{1});
    }

    // A note tool gives a bitmap cursor with a real pixmap; Escape restores the arrow.
    void toolPointerFollowsTheTool() {
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        keys({Qt::Key_5});
        QCOMPARE(window->cursor().shape(), Qt::BitmapCursor);
        QVERIFY(!window->cursor().pixmap().isNull());
        keys({Qt::Key_Escape});
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    }

    void chordCellOpensTheChordDialogAndTakesItsChoice() {
        song().ScoreGrid.note(1, 0) = 1;  // "." on the first beat
        // The chord row is row 0, and clicking a chord cell opens the window's chord dialog
        // modally.
        lumora::HeshengSelect& dialog = *window->heshengSelect;
        ModalSteps steps(dialog, [&] {
            QCOMPARE(dialog.Text1->text(), QStringLiteral("."));
            dialog.Option4->click();  // 是: a fresh dialog builds "Am7"
            QCOMPARE(dialog.Text1->text(), QStringLiteral("Am7"));
            dialog.Command2->click();
        });
        clickCell(1, 0);
        QVERIFY(steps.closedByTheSteps());
        // Accepting with Command2 writes the dialog's chord as code 38 into the clicked cell.
        QCOMPARE(song().ScoreGrid.note(1, 0), 38);

        // A bar line opens nothing.
        clickCell(0, 0);
        QVERIFY(!dialog.isVisible());
    }

    void drumCellOpensTheDrumDialog() {
        // Messages from these setup calls go to this local host, not to the window's services that
        // other checks count.
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        lumora::setLineKind(ctx, 3, "打击乐器");
        song().ScoreGrid.note(1, 0) = 1;
        // Fills row 3 from the chord in row 0, so the drum cell is no longer empty before it is
        // clicked.
        lumora::copyHexianLayout(song(), 3);
        QVERIFY(song().ScoreGrid.note(1, 3) != 0);
        lumora::Select_DaJi_jiezou& dialog = *window->drumDialog;
        ModalSteps steps(dialog, [&] {
            dialog.DaJiJiezouList->setCurrentRow(dialog.DaJiJiezouList->count() - 1);
            // setCurrentRow alone emits none of QListWidget's click signals, so the chosen item is
            // also clicked with the mouse.
            QTest::mouseClick(
                dialog.DaJiJiezouList->viewport(), Qt::LeftButton, Qt::NoModifier,
                dialog.DaJiJiezouList->visualItemRect(dialog.DaJiJiezouList->currentItem())
                    .center());
            dialog.Command1->click();
        });
        clickCell(1, 3);
        QVERIFY(steps.closedByTheSteps());
        QCOMPARE(song().ScoreGrid.attr(1, 3), 49);
    }

    void gridKindChangeTurnsALineIntoLyrics() {
        lumora::gui::PropertyGrid& grid = *window->grid;
        const QRect cell = grid.visualItemRect(grid.item(5, 2));  // line 2, lower row
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QComboBox* kinds = window->gridEditors->shuxing_combo;
        QVERIFY(kinds->isVisible());
        kinds->setCurrentIndex(kinds->findText(QStringLiteral("歌词")));
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
        // emits it by hand.
        emit kinds->activated(kinds->currentIndex());
        QCOMPARE(QString::fromStdString(song().Tracks[2].shuxing), QStringLiteral("歌词"));
        QCOMPARE(grid.cellText(6, 2), QStringLiteral("歌词"));
        // The new lyric row holds one character per column, 0 through EndColumn: 11 with the
        // starting measure.
        QCOMPARE(song().Tracks[2].geci.size(),
                 static_cast<std::size_t>(song().SongHeader.EndColumn + 1));
    }

    // Clicking column 3 of a lyric line opens the box over the whole measure, not over the clicked
    // column.
    void lyricBoxTypesFullWidthWordsIntoTheMeasure() {
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        lumora::setLineKind(ctx, 2, "歌词");
        const std::size_t length = song().Tracks[2].geci.size();
        clickCell(3, 2);
        lumora::gui::LyricEditBox* box = window->GeCiEdit;
        QVERIFY(box->isVisible());
        // The measure's own columns 1..8, with room to type at once.
        QCOMPARE(box->maxLength(), 8);
        QCOMPARE(box->text(), QString());
        // Layout sizes are divided by 15 to give pixels, so the box starts one column in, past the
        // bar line.
        QCOMPARE(box->x(), window->layout().ColumnWidth / 15);
        typeText(box, QStringLiteral("ab😀"));
        // Letters are widened to full width and the emoji is dropped.
        QCOMPARE(box->text(), QStringLiteral("ａｂ"));
        window->EDITWINDOW->setFocus();  // the box loses the focus and closes
        // QTRY_VERIFY retries while events are processed, because the box hides only after the
        // focus change reaches it.
        QTRY_VERIFY(!box->isVisible());
        const std::u32string& geci = song().Tracks[2].geci;
        QCOMPARE(geci.size(), length);
        // The row keeps its length, and the text starts at column 1, between full-width spaces at
        // the bar and after the typed letters.
        QCOMPARE(geci.substr(0, 4), std::u32string(U"\u3000ａｂ\u3000"));
    }

    // Over a measure with notes the box takes a verse as typed, shows under it
    // the syllable each note will get, and flows it onto the notes on Enter as
    // one step; a verse longer than the measure's notes is refused.
    void lyricBoxFlowsAVerseOntoTheNotesAndPreviewsIt() {
        lumora::RecordingUiHost quiet;
        lumora::EditContext ctx{song(), window->playback(), quiet};
        auto& melody = song().Tracks[1];
        // Codes 6, 4 and 2 are degrees 5, 3 and 1, in columns 1, 3 and 5.
        melody.writeYin(ctx, 1, 6, 0);  // 5 3 1 0
        melody.writeYin(ctx, 3, 4, 0);
        melody.writeYin(ctx, 5, 2, 0);
        lumora::setLineKind(ctx, 2, "歌词");
        window->MPaintAll();
        // Converts the label's rich text to plain text and collapses its whitespace, so the
        // comparisons ignore markup and spacing.
        const auto shown = [](const QLabel* note) {
            QTextDocument document;
            document.setHtml(note->text());
            return document.toPlainText().simplified();
        };
        lumora::gui::LyricEditBox* box = window->GeCiEdit;

        clickCell(4, 2);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QString());
        // Before anything is typed, the preview lists only the measure's notes.
        QCOMPARE(shown(box->roomNote()), QStringLiteral("5 3 1"));
        typeText(box, QStringLiteral("Tra-la"));
        QCOMPARE(box->text(), QStringLiteral("Tra-la"));  // not widened: its letters make words
        QCOMPARE(shown(box->roomNote()), QStringLiteral("5 3 1 Tra- la"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        // Syllables are keyed by the note's column, 1 and 3, with hyphen marking Tra as joined to
        // the next syllable. The lyric row shows each syllable's first letter in full width at its
        // note's column.
        const auto& words = song().Extras.syllables[2];
        QCOMPARE(words.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(words.at(1).text), QStringLiteral("Tra"));
        QVERIFY(words.at(1).hyphen);
        QCOMPARE(QString::fromStdString(words.at(3).text), QStringLiteral("la"));
        QCOMPARE(song().Tracks[2].geci.substr(0, 5), std::u32string(U"\u3000Ｔ\u3000ｌ\u3000"));

        clickCell(4, 2);
        // Reopening the box shows the stored verse as it was typed.
        QCOMPARE(box->text(), QStringLiteral("Tra-la"));
        box->selectAll();
        typeText(box, QStringLiteral("一二三四五"));
        const QString refusal = QString::fromStdString(lumora::tooManySyllablesMessage(2));
        // Five syllables over three notes: the refusal shows in the preview before Enter, and
        // after Enter it reaches the window's services with the stored syllables unchanged.
        QVERIFY(shown(box->roomNote()).endsWith(refusal));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->isVisible());
        QVERIFY(!services->messages.empty());
        QCOMPARE(services->messages.back().text, refusal);
        QCOMPARE(words.size(), std::size_t{2});

        // A single undo takes back the whole flow, clearing both syllables and restoring
        // full-width spaces in columns 0 to 4.
        window->action(QStringLiteral("撤销"))->trigger();
        QVERIFY(song().Extras.syllables[2].empty());
        QCOMPARE(song().Tracks[2].geci.substr(0, 5), lumora::FullWidthSpaces(5));
    }
};

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
