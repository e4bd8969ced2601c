/*
 * Drives the instrument dialog (select_yueqi_form) and the channel dialog (tongdaoSelect) through
 * real clicks and keys while each is open, checking their fixed layout, what display returns and
 * leaves in the dialog's fields, and, for the instrument dialog, what reaches a RecordingOut. Each
 * modal test builds its ModalSteps before calling display, because the steps read state that
 * display has just set, such as the label for the program passed in, and they must end the dialog
 * themselves, which closedByTheSteps then confirms. The unnamed helpers turn a list row or a
 * table's closing word into the user's action and build the expected MIDI short messages.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <vector>

#include "gui/view/ChannelDialog.h"
#include "gui/view/InstrumentDialog.h"
#include "gui/view/ScoreFont.h"
#include "harmony/DialogDriver.h"
#include "harmony/Tables.h"
#include "playback/MidiOut.h"
#include "playback/RecordingOut.h"

namespace lumora {

namespace {

// Keeps only the message words of the events that takeEvents hands back and drops their times, so
// whole sequences can be compared with messages built by programChange and previewNote.
std::vector<std::uint32_t> messagesOf(RecordingOut& out) {
    std::vector<std::uint32_t> messages;
    for (const TimedMessage& m : out.takeEvents()) {
        messages.push_back(m.message);
    }
    return messages;
}

// A click on item `row` (from 0) of the instrument list, as the user makes it.
void clickInstrument(select_yueqi_form& dialog, int row) {
    // Scrolling first matters for rows below the visible part, such as 40: visualItemRect lies
    // inside the viewport only once the item is shown, and a click outside it would miss the item.
    QListWidgetItem* item = dialog.YueQiList->item(row);
    dialog.YueQiList->scrollToItem(item);
    QTest::mouseClick(dialog.YueQiList->viewport(), Qt::LeftButton, {},
                      dialog.YueQiList->visualItemRect(item).center());
}

// Ends a dialog the way a row of a closing table names.
void closeDialog(QDialog& dialog, QPushButton* confirm, QPushButton* cancel, const QString& how) {
    // The tables use "confirm", "enter", "cancel" and "escape". Any other word, "close" in
    // practice, falls through to close(), as the title bar's close box does. Enter acts through
    // whichever button isDefault, which the layout tests check is the confirm button, and Escape
    // acts through QDialog's own reject.
    if (how == "confirm") {
        QTest::mouseClick(confirm, Qt::LeftButton);
    } else if (how == "enter") {
        QTest::keyClick(&dialog, Qt::Key_Return);
    } else if (how == "cancel") {
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == "escape") {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        dialog.close();
    }
}

// Builds a short message with status 0xC0 plus the channel, the MIDI program change. The third
// byte is passed through as given, and the tests expect it to be the last row chosen in the list,
// as in programChange(3, 5, 40) after row 40 and then a cancel back to program 5.
constexpr std::uint32_t programChange(int channel, int program, int second) {
    return shortMessage(static_cast<std::uint8_t>(0xC0 + channel),
                        static_cast<std::uint8_t>(program), static_cast<std::uint8_t>(second));
}

// This is the preview sound for a choice made while idle: status 0x90 plus the channel, a note-on,
// for note 60 at velocity 100.
constexpr std::uint32_t previewNote(int channel) {
    return shortMessage(static_cast<std::uint8_t>(0x90 + channel), 60, 100);
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and each *_data slot supplies the
// rows that its namesake runs once per row.
class PropertyDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void instrumentWindowAndControls();
    void instrumentChoiceIsHeard_data();
    void instrumentChoiceIsHeard();
    void instrumentClosing_data();
    void instrumentClosing();
    void instrumentListKeepsItsSelection();
    void channelWindowAndControls();
    void channelClosing_data();
    void channelClosing();
};

void PropertyDialogsTest::instrumentWindowAndControls() {
    RecordingOut out;
    // The lambda tells the dialog whether a song is playing; here it never is.
    select_yueqi_form dialog(out, [] { return false; });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("乐器选择"));
    // Equal minimum and maximum sizes fix the window at 296 × 243.
    QCOMPARE(dialog.minimumSize(), QSize(296, 243));
    QCOMPARE(dialog.maximumSize(), QSize(296, 243));
    // Masking keeps only the window type, so other flags on the dialog do not disturb the
    // comparison with Qt::Tool.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(
        !(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // The list holds one row per program, 0 to 127, with the table's names and no icons. Row 40
    // reads "41 小提琴" because the shown names count from 1 while rows count from 0.
    QCOMPARE(dialog.YueQiList->count(), 128);
    const InstrumentNameTable& names = tables().InstrumentNames;
    for (int k = 0; k < 128; ++k) {
        QCOMPARE(dialog.YueQiList->item(k)->text(),
                 QString::fromStdString(names[static_cast<std::size_t>(k)]));
        QVERIFY(dialog.YueQiList->item(k)->icon().isNull());
    }
    QCOMPARE(dialog.YueQiList->item(40)->text(), QStringLiteral("41 小提琴"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("您选中的乐器是："));
    QCOMPARE(dialog.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(dialog.Command2->text(), QStringLiteral("确认"));
    QCOMPARE(dialog.Command1->text(), QStringLiteral("取消"));
    QVERIFY(dialog.Command2->isDefault());
    QVERIFY(!dialog.Command1->isDefault());
    for (QWidget* control :
         {static_cast<QWidget*>(dialog.YueQiList), static_cast<QWidget*>(dialog.Label1),
          static_cast<QWidget*>(dialog.Label2), static_cast<QWidget*>(dialog.Command1),
          static_cast<QWidget*>(dialog.Command2)}) {
        // Every control must lie wholly inside the client rect; the failure message names the
        // control that does not.
        QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    // Opening shows the line's instrument, centred on the screen (give or take
    // the frame, unknown before the first show), and makes no sound.
    ModalSteps steps(dialog, [&] {
        QCOMPARE(dialog.Label1->text(), QStringLiteral("1 钢琴(壮丽的)"));
        const QPoint offCentre =
            dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(QString::number(offCentre.x())));
        QVERIFY(out.events().empty());
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    // display(program, channel) returns true after 确认. Program 0 is why the label shows "1
    // 钢琴(壮丽的)".
    QVERIFY(dialog.display(0, 0));
    QVERIFY(steps.closedByTheSteps());
}

// Crosses a choice made by click or by the Down key with playback either idle or running.
void PropertyDialogsTest::instrumentChoiceIsHeard_data() {
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("playing");
    QTest::newRow("click") << false << false;
    QTest::newRow("arrow key") << true << false;
    QTest::newRow("click during playback") << false << true;
    QTest::newRow("arrow key during playback") << true << true;
}

void PropertyDialogsTest::instrumentChoiceIsHeard() {
    QFETCH(bool, byKey);
    QFETCH(bool, playing);

    RecordingOut out;
    // playing is captured by reference, so the dialog reads this row's value each time it asks.
    select_yueqi_form dialog(out, [&] { return playing; });
    ModalSteps steps(dialog, [&] {
        // Item 40 first, then the 41st by a click or by the arrow key.
        clickInstrument(dialog, 39);
        // A click sets value to the clicked row at once.
        QCOMPARE(dialog.value, 39);
        // Dropping what the first click sent, and noting the open and close counts, leaves only
        // the effect of the second choice to check.
        out.takeEvents();
        const int opens = out.openCount();
        const int closes = out.closeCount();
        if (byKey) {
            // Down moves from row 39 to row 40, the same row the click variant picks.
            QTest::keyClick(dialog.YueQiList, Qt::Key_Down);
        } else {
            clickInstrument(dialog, 40);
        }
        QCOMPARE(dialog.value, 40);
        QCOMPARE(dialog.Label1->text(), QStringLiteral("41 小提琴"));
        if (playing) {
            // Playback owns the device; the running song takes the new sound at once.
            QCOMPARE(messagesOf(out), std::vector<std::uint32_t>{programChange(3, 40, 40)});
            QCOMPARE(out.openCount(), opens);
            QCOMPARE(out.closeCount(), closes);
        } else {
            // Closed and opened again, which silences the last preview.
            QCOMPARE(messagesOf(out),
                     (std::vector<std::uint32_t>{programChange(3, 40, 40), previewNote(3)}));
            QCOMPARE(out.closeCount(), closes + 1);
            QCOMPARE(out.openCount(), opens + 1);
            QVERIFY(out.isOpen());
        }
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    });
    // Channel 3, from display's second argument, is the channel of every expected message. 取消
    // makes display return false.
    QVERIFY(!dialog.display(7, 3));
    QVERIFY(steps.closedByTheSteps());
}

// Ten rows: five ways of closing, each with playback idle and with playback playing. Only 确认 and
// Enter count as confirmed.
void PropertyDialogsTest::instrumentClosing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("playing");
    for (bool playing : {false, true}) {
        const char* when = playing ? ", playing" : ", idle";
        QTest::addRow("确认%s", when) << "confirm" << true << playing;
        QTest::addRow("Enter%s", when) << "enter" << true << playing;
        QTest::addRow("取消%s", when) << "cancel" << false << playing;
        QTest::addRow("Esc%s", when) << "escape" << false << playing;
        QTest::addRow("close box%s", when) << "close" << false << playing;
    }
}

void PropertyDialogsTest::instrumentClosing() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    QFETCH(bool, playing);

    RecordingOut out;
    if (playing) {
        // With playback running, the device is already open, as playback would hold it.
        out.open();
    }
    select_yueqi_form dialog(out, [&] { return playing; });
    dialog.Confirmed = !confirmed;  // left from an earlier use
    int opens = 0;
    int closes = 0;
    ModalSteps steps(dialog, [&] {
        // display(5, 3) shows the name of row 5.
        QCOMPARE(dialog.Label1->text(), QStringLiteral("6 电钢琴(合唱的)"));
        clickInstrument(dialog, 40);
        // From here on, only what closing sends and how it handles the device is measured.
        out.takeEvents();
        opens = out.openCount();
        closes = out.closeCount();
        closeDialog(dialog, dialog.Command2, dialog.Command1, how);
    });
    QCOMPARE(dialog.display(5, 3), confirmed);
    QVERIFY(steps.closedByTheSteps());
    // Confirmed ends as the closing decided, overwriting the opposite value set above.
    QCOMPARE(dialog.Confirmed, confirmed);
    // value keeps the last choice, row 40, even after a cancel, while OldYueqi keeps the program
    // that display was given.
    QCOMPARE(dialog.value, 40);
    QCOMPARE(dialog.OldYueqi, 5);
    QVERIFY(dialog.isHidden());

    // Closing never opens the device again.
    QCOMPARE(out.openCount(), opens);
    if (playing) {
        // The device stays with playback; a cancel puts the line's program back.
        QCOMPARE(out.closeCount(), closes);
        QVERIFY(out.isOpen());
        // A confirm sends nothing more. A cancel sends a single program change back to 5 on
        // channel 3, with the last chosen row as its third byte.
        const std::vector<std::uint32_t> expected =
            confirmed ? std::vector<std::uint32_t>{} : std::vector{programChange(3, 5, 40)};
        QCOMPARE(messagesOf(out), expected);
    } else {
        // When idle, closing closes the device one more time and sends nothing, not even a program
        // change back after a cancel.
        QCOMPARE(out.closeCount(), closes + 1);
        QVERIFY(!out.isOpen());
        QVERIFY(out.events().empty());
    }
}

void PropertyDialogsTest::instrumentListKeepsItsSelection() {
    RecordingOut out;
    select_yueqi_form dialog(out, [] { return false; });

    // A key released before anything is selected chooses nothing.
    ModalSteps first(dialog, [&] {
        // Shift changes no row: value stays at display's 12 and nothing is sent.
        QTest::keyClick(dialog.YueQiList, Qt::Key_Shift);
        QVERIFY(out.events().empty());
        QCOMPARE(dialog.value, 12);
        QCOMPARE(dialog.Label1->text(), QStringLiteral("13 木琴1"));
        // Choosing row 40 and then cancelling leaves a selection in the list, which the next
        // display must not take as a choice.
        clickInstrument(dialog, 40);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    });
    QVERIFY(!dialog.display(12, 0));
    QVERIFY(first.closedByTheSteps());

    // The next use shows its own line's instrument, over the last selection.
    out.takeEvents();
    ModalSteps second(dialog, [&] {
        QCOMPARE(dialog.Label1->text(), QStringLiteral("1 钢琴(壮丽的)"));
        // The list's current row and selection stay at 40 from the last use, yet value and the
        // label follow display's program 0.
        QCOMPARE(dialog.YueQiList->currentRow(), 40);
        QVERIFY(dialog.YueQiList->currentItem()->isSelected());
        QCOMPARE(dialog.value, 0);
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    // Confirming without a new choice returns true with value 0 and sends nothing.
    QVERIFY(dialog.display(0, 9));
    QVERIFY(second.closedByTheSteps());
    QCOMPARE(dialog.value, 0);
    QVERIFY(out.events().empty());
}

void PropertyDialogsTest::channelWindowAndControls() {
    QWidget mainWindow;
    // A shown main window with a known geometry gives the dialog a parent to centre on.
    mainWindow.setGeometry(100, 80, 700, 500);
    mainWindow.show();
    // This dialog is built with the main window as its parent, unlike the one in channelClosing.
    tongdaoSelect dialog(&mainWindow);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("通道选择"));
    QCOMPARE(dialog.minimumSize(), QSize(204, 164));
    QCOMPARE(dialog.maximumSize(), QSize(204, 164));
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    QVERIFY(dialog.Text1->isReadOnly());
    // Text1 uses the score font at 21.75 points, compared by pixel size.
    QCOMPARE(dialog.Text1->font().pixelSize(), scoreFont(21.75).pixelSize());
    // The spin control UPDOWN bounds channels to 0..15 in steps of 1.
    QCOMPARE(dialog.UPDOWN->minimum(), 0);
    QCOMPARE(dialog.UPDOWN->maximum(), 15);
    QCOMPARE(dialog.UPDOWN->singleStep(), 1);
    // The hint carries its own line breaks, so each line must fit the viewport width, which is
    // checked once the dialog is shown.
    QCOMPARE(dialog.Text2->toPlainText(),
             QStringLiteral(
                 "如果你要使一个以上的声部用不\n同的乐器演奏，那么请您为他们\n分配不同的通道。"
                 "如果你将某声\n部的通道设为9，那么该声部将\n演奏打击乐器\n"));
    QVERIFY(dialog.Text2->isReadOnly());
    QCOMPARE(dialog.Text2->frameShape(), QFrame::NoFrame);
    QCOMPARE(dialog.Text2->palette().color(QPalette::Text), QColor(Qt::blue));
    QCOMPARE(dialog.OK_BUTTON->text(), QStringLiteral("确认"));
    QCOMPARE(dialog.Command1->text(), QStringLiteral("取消"));
    QVERIFY(dialog.OK_BUTTON->isDefault());
    QVERIFY(!dialog.Command1->isDefault());

    ModalSteps steps(dialog, [&] {
        // Centred on the main window, give or take the frame, as above.
        const QPoint offCentre =
            dialog.frameGeometry().center() - mainWindow.frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 4, qPrintable(QString::number(offCentre.x())));
        // Every line of the hint shows whole.
        const QFontMetrics metrics(dialog.Text2->font());
        for (const QString& line : dialog.Text2->toPlainText().split('\n')) {
            // The horizontalAdvance of each hint line must stay under the viewport width;
            // otherwise the line would wrap or be cut.
            QVERIFY(metrics.horizontalAdvance(line) < dialog.Text2->viewport()->width());
        }
        // display(4) shows 4 in the read-only Text1.
        QCOMPARE(dialog.Text1->text(), QStringLiteral("4"));
        // The number is stepped, not typed.
        typeText(dialog.Text1, QStringLiteral("7"));
        // Because Text1 is read-only, the typed 7 leaves both the spin value and the text at 4.
        QCOMPARE(dialog.UPDOWN->value(), 4);
        QCOMPARE(dialog.Text1->text(), QStringLiteral("4"));
        QTest::mouseClick(dialog.OK_BUTTON, Qt::LeftButton);
    });
    // Confirming returns the shown channel, here the unchanged 4.
    QCOMPARE(dialog.display(4), 4);
    QVERIFY(steps.closedByTheSteps());
}

void PropertyDialogsTest::channelClosing_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");  // up-down presses: up when positive
    QTest::addColumn<QString>("how");
    // shown is the value after the presses. result is what display returns: -1 whenever the dialog
    // is not confirmed.
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("result");

    QTest::newRow("unchanged") << 9 << 0 << "confirm" << 9 << 9;
    QTest::newRow("up twice") << 3 << 2 << "confirm" << 5 << 5;
    QTest::newRow("Enter") << 3 << -1 << "enter" << 2 << 2;
    // From 14, three presses up stop at the maximum: 15 after the first press and still 15 after
    // the rest. Likewise, three presses down from 1 stop at 0.
    QTest::newRow("stops at 15") << 14 << 3 << "confirm" << 15 << 15;
    QTest::newRow("stops at 0") << 1 << -3 << "confirm" << 0 << 0;
    QTest::newRow("取消 after a change") << 3 << 2 << "cancel" << 5 << -1;
    QTest::newRow("Esc after a change") << 3 << -1 << "escape" << 2 << -1;
    QTest::newRow("close box after a change") << 0 << 1 << "close" << 1 << -1;
}

void PropertyDialogsTest::channelClosing() {
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(QString, how);
    QFETCH(int, shown);
    QFETCH(int, result);

    // This dialog has no parent; its placement is not checked here.
    tongdaoSelect dialog;
    ModalSteps inside(dialog, [&] {
        QCOMPARE(dialog.UPDOWN->value(), start);
        for (int i = 0; i < std::abs(steps); ++i) {
            QTest::keyClick(dialog.UPDOWN, steps > 0 ? Qt::Key_Up : Qt::Key_Down);
        }
        // While the dialog is open, the spin value, Text1 and Tongdao_zhi all follow each press;
        // for example, 3 and two Ups give 5 in all three.
        QCOMPARE(dialog.UPDOWN->value(), shown);
        QCOMPARE(dialog.Text1->text(), QString::number(shown));
        QCOMPARE(dialog.Tongdao_zhi, shown);
        closeDialog(dialog, dialog.OK_BUTTON, dialog.Command1, how);
    });
    // After 取消, Esc or the close box, display returns -1 and also leaves -1 in Tongdao_zhi, even
    // though 5, 2 or 1 had been shown.
    QCOMPARE(dialog.display(start), result);
    QVERIFY(inside.closedByTheSteps());
    QCOMPARE(dialog.Tongdao_zhi, result);
    QVERIFY(dialog.isHidden());
}

}  // namespace lumora

// QTEST_MAIN supplies main with the QApplication the widgets need. The .moc include below compiles
// the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(lumora::PropertyDialogsTest)
#include "PropertyDialogsTest.moc"
