/*
 * Drives the key-selection dialog through its modal display() call and checks what it shows and
 * what it returns. A key is packed into one number: the low four bits select a letter button (1 to
 * 7 for A to G) and the bits above select an accidental button (0 none, 1 sharp, 2 flat), so 0x25
 * is bE. Each test hands ModalSteps a lambda that inspects and clicks the dialog while display()
 * holds it open. It then checks that the lambda itself closed the dialog, and what display() and
 * the Diao field report afterwards.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "gui/harmony/SelectDiao.h"
#include "harmony/DialogDriver.h"

namespace lumora {

class SelectDiaoTest : public QObject {
    Q_OBJECT

  private slots:
    void windowAndControls();
    void confirmsChosenKey_data();
    void confirmsChosenKey();
    void closing_data();
    void closing();
    void reopeningSelectsTheGivenKey();
    void opensAtItsPlaceOnTheScreen();
};

void SelectDiaoTest::windowAndControls() {
    Select_Diao dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("调"));
    QCOMPARE(dialog.minimumSize(), QSize(312, 164));
    QCOMPARE(dialog.maximumSize(), QSize(312, 164));
    // Masking with WindowType_Mask compares only the window type and ignores hint flags, so the
    // dialog must be a tool window.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(
        !(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    const QStringList letters = {"A", "B", "C", "D", "E", "F", "G"};
    for (int k = 1; k <= 7; ++k) {
        // Letter ids run 1 to 7, so k - 1 indexes the letter list; this lets 0 mean "not clicked"
        // for letters in confirmsChosenKey_data, while accidentals, whose ids start at 0, use -1.
        QCOMPARE(dialog.Diao_option->button(k)->text(), letters[k - 1]);
    }
    const QStringList accidentals = {"无", "升号(#)", "降号(b)"};
    for (int k = 0; k <= 2; ++k) {
        QCOMPARE(dialog.ShengJiangHao->button(k)->text(), accidentals[k]);
    }
    QCOMPARE(dialog.Diao_option->buttons().size(), 7);
    QCOMPARE(dialog.ShengJiangHao->buttons().size(), 3);
    // Every option lies inside the window, where it can be clicked.
    for (QButtonGroup* group : {dialog.Diao_option, dialog.ShengJiangHao}) {
        for (QAbstractButton* option : group->buttons()) {
            // mapTo gives each button's top-left corner in dialog coordinates, so its rectangle
            // can be checked against the dialog's own rect; the button text names any option that
            // fails.
            const QRect place(option->mapTo(&dialog, QPoint(0, 0)), option->size());
            QVERIFY2(dialog.rect().contains(place), qPrintable(option->text()));
        }
    }

    QCOMPARE(dialog.Label1->text(), QStringLiteral("您选中的调："));
    QCOMPARE(dialog.DIao_lable->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(dialog.Command1->text(), QStringLiteral("取消"));
    QCOMPARE(dialog.Command2->text(), QStringLiteral("确认"));
    // Of the two buttons, only the confirm button is the default.
    QVERIFY(dialog.Command2->isDefault());
    QVERIFY(!dialog.Command1->isDefault());
}

void SelectDiaoTest::confirmsChosenKey_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("startLabel");
    QTest::addColumn<int>("letter");      // 0: not clicked
    QTest::addColumn<int>("accidental");  // -1: not clicked
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("chosenLabel");

    // Rows trace the packing: 0x16 is letter 6 (F) with accidental 1 (sharp), and clicking letter
    // 3 keeps the sharp to give 0x13, #C; clicking accidental 0 on 0x22 clears the flat and leaves
    // 0x02, B.
    QTest::newRow("C untouched") << 3 << "C" << 0 << -1 << 3 << "C";
    QTest::newRow("C to G") << 3 << "C" << 7 << -1 << 7 << "G";
    QTest::newRow("C to bE") << 3 << "C" << 5 << 2 << 0x25 << "bE";
    QTest::newRow("#F keeps its sharp") << 0x16 << "#F" << 3 << -1 << 0x13 << "#C";
    QTest::newRow("bB loses its flat") << 0x22 << "bB" << 0 << 0 << 0x02 << "B";
    QTest::newRow("bE to #A") << 0x25 << "bE" << 1 << 1 << 0x11 << "#A";
}

void SelectDiaoTest::confirmsChosenKey() {
    QFETCH(int, start);
    QFETCH(QString, startLabel);
    QFETCH(int, letter);
    QFETCH(int, accidental);
    QFETCH(int, chosen);
    QFETCH(QString, chosenLabel);

    Select_Diao dialog;
    ModalSteps steps(dialog, [&] {
        // The dialog opens with the buttons of the given key already checked, split as start % 16
        // and start / 16.
        QCOMPARE(dialog.Diao_option->checkedId(), start % 16);
        QCOMPARE(dialog.ShengJiangHao->checkedId(), start / 16);
        QCOMPARE(dialog.DIao_lable->text(), startLabel);
        if (letter != 0) {
            QTest::mouseClick(dialog.Diao_option->button(letter), Qt::LeftButton);
        }
        if (accidental >= 0) {
            QTest::mouseClick(dialog.ShengJiangHao->button(accidental), Qt::LeftButton);
        }
        // The label follows the clicks before anything is confirmed.
        QCOMPARE(dialog.DIao_lable->text(), chosenLabel);
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display(static_cast<std::uint8_t>(start)));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(dialog.Diao, chosen);
    QVERIFY(dialog.isHidden());
}

void SelectDiaoTest::closing_data() {
    addClosingRows();
}

void SelectDiaoTest::closing() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);

    Select_Diao dialog;
    // Seeding Confirmed with the opposite answer shows that display() sets it on every close
    // rather than leaving it as it was.
    dialog.Confirmed = !confirmed;  // left from an earlier use
    ModalSteps steps(dialog, [&] {
        // A click changes the selection first, so each way of closing is tried on a dialog with a
        // pending change.
        QTest::mouseClick(dialog.Diao_option->button(7), Qt::LeftButton);
        closeDialogBy(how, dialog, dialog.Command2, dialog.Command1);
    });
    QCOMPARE(dialog.display(3), confirmed);
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(dialog.Confirmed, confirmed);
}

void SelectDiaoTest::reopeningSelectsTheGivenKey() {
    Select_Diao dialog;
    ModalSteps wander(dialog, [&] {
        QTest::mouseClick(dialog.Diao_option->button(7), Qt::LeftButton);
        QTest::mouseClick(dialog.ShengJiangHao->button(1), Qt::LeftButton);
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    });
    // These clicks are cancelled, and the next opening must not carry them over.
    QVERIFY(!dialog.display(0x25));
    QVERIFY(wander.closedByTheSteps());

    ModalSteps again(dialog, [&] {
        QCOMPARE(dialog.Diao_option->checkedId(), 3);
        QCOMPARE(dialog.ShengJiangHao->checkedId(), 0);
        QCOMPARE(dialog.DIao_lable->text(), QStringLiteral("C"));
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display(3));
    QVERIFY(again.closedByTheSteps());
    QCOMPARE(dialog.Diao, 3);

    // A key code no option names (from a damaged song) selects nothing and
    // comes back as it was.
    ModalSteps damaged(dialog, [&] {
        // 0x39 splits into letter 9 and accidental 3, ids that no button has, so neither group has
        // a checked button and confirming leaves Diao at 0x39.
        QCOMPARE(dialog.Diao_option->checkedId(), -1);
        QCOMPARE(dialog.ShengJiangHao->checkedId(), -1);
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display(0x39));
    QVERIFY(damaged.closedByTheSteps());
    QCOMPARE(dialog.Diao, 0x39);
}

// The window it belongs to does not draw it over its middle: it opens at
// its own place each time.
void SelectDiaoTest::opensAtItsPlaceOnTheScreen() {
    QWidget window;
    window.setGeometry(500, 400, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Select_Diao dialog(&window);
    // Two openings check that the second lands at the same point as the first.
    for (int opening = 1; opening <= 2; ++opening) {
        QPoint shownAt;
        ModalSteps steps(dialog, [&] {
            shownAt = dialog.pos();  // the frame's place, as for every window
            dialog.Command1->click();
        });
        dialog.display(3);
        QVERIFY(steps.closedByTheSteps());
        QCOMPARE(shownAt, QPoint(279, 281));
    }
}

}  // namespace lumora

QTEST_MAIN(lumora::SelectDiaoTest)
#include "SelectDiaoTest.moc"
