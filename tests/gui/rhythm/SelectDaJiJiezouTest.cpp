/*
 * Drives the drum-pattern dialog through its modal display() call. The dialog lists 50 patterns
 * whose row numbers are the pattern numbers. display() takes a pattern number, shows its name in
 * Lable1 and returns whether the user confirmed, and JieZou holds a number afterwards. Each test
 * clicks and presses keys inside a ModalSteps lambda that runs while display() holds the dialog
 * open, then checks that the lambda closed it. The constructor takes a callback that the
 * custom-drum button calls.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "gui/rhythm/SelectDaJiJiezou.h"
#include "harmony/DialogDriver.h"

namespace lumora {

namespace {

// Rows below the visible part of the list have no on-screen rectangle to click. The item is
// therefore scrolled into view first and then clicked at the centre of its rectangle on the
// viewport, the widget that receives the list's mouse events.
void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
}

}  // namespace

class SelectDaJiJiezouTest : public QObject {
    Q_OBJECT

  private slots:
    void windowAndControls();
    void choosingInTheList_data();
    void choosingInTheList();
    void untouchedKeepsTheCellsPattern();
    void cancelThenNextDisplay();
    void numbersWithoutAName();
    void closing_data();
    void closing();
    void customDrumHelp();
};

void SelectDaJiJiezouTest::windowAndControls() {
    Select_DaJi_jiezou d(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("鼓点选择与编辑"));
    QCOMPARE(d.minimumSize(), QSize(306, 568));
    QCOMPARE(d.maximumSize(), QSize(306, 568));
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Row numbers double as pattern numbers, so row 37 must read 伦巴 and row 49 must be the last
    // item.
    QCOMPARE(d.DaJiJiezouList->count(), 50);
    QCOMPARE(d.DaJiJiezouList->item(0)->text(), QStringLiteral("继续前一节奏"));
    QCOMPARE(d.DaJiJiezouList->item(2)->text(), QStringLiteral("快速1"));
    QCOMPARE(d.DaJiJiezouList->item(37)->text(), QStringLiteral("伦巴"));
    QCOMPARE(d.DaJiJiezouList->item(38)->text(), QStringLiteral("流行8拍"));
    QCOMPARE(d.DaJiJiezouList->item(49)->text(), QStringLiteral("结束"));

    QCOMPARE(d.Label1->text(), QStringLiteral("你选中的节奏是:"));
    QCOMPARE(d.Lable1->text(), QStringLiteral("一是"));
    QCOMPARE(d.Lable1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(d.Command2->text(), QStringLiteral("取消"));
    QCOMPARE(d.Command1->text(), QStringLiteral("确认"));
    QCOMPARE(d.Command3->text(), QStringLiteral("自定义鼓点"));
    QVERIFY(d.Command1->isDefault());
    QVERIFY(!d.Command2->isDefault());
}

void SelectDaJiJiezouTest::choosingInTheList_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("downs");  // arrow-key presses after the click
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("name");

    QTest::newRow("first item") << 0 << 0 << 0 << "继续前一节奏";
    QTest::newRow("伦巴") << 37 << 0 << 37 << "伦巴";
    QTest::newRow("last item") << 49 << 0 << 49 << "结束";
    // Three Down presses from row 2 land on row 5, so the label and JieZou follow the keyboard as
    // well as the mouse; a Down press at row 49 stays on 49.
    QTest::newRow("arrow keys from 快速1") << 2 << 3 << 5 << "快速4";
    QTest::newRow("arrow key past the end") << 49 << 1 << 49 << "结束";
}

void SelectDaJiJiezouTest::choosingInTheList() {
    QFETCH(int, row);
    QFETCH(int, downs);
    QFETCH(int, chosen);
    QFETCH(QString, name);

    Select_DaJi_jiezou d(nullptr);
    ModalSteps steps(d, [&] {
        clickRow(d.DaJiJiezouList, row);
        for (int k = 0; k < downs; ++k) {
            QTest::keyClick(d.DaJiJiezouList, Qt::Key_Down);
        }
        QCOMPARE(d.Lable1->text(), name);
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    });
    // The starting number 10 is replaced by the chosen row.
    QVERIFY(d.display(10));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.JieZou, chosen);
}

void SelectDaJiJiezouTest::untouchedKeepsTheCellsPattern() {
    Select_DaJi_jiezou d(nullptr);
    ModalSteps steps(d, [&] {
        // display(0) names item 0 without any click, and confirming returns 0 unchanged.
        QCOMPARE(d.Lable1->text(), QStringLiteral("继续前一节奏"));
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    });
    QVERIFY(d.display(0));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.JieZou, 0);
}

void SelectDaJiJiezouTest::cancelThenNextDisplay() {
    Select_DaJi_jiezou d(nullptr);
    ModalSteps wander(d, [&] {
        clickRow(d.DaJiJiezouList, 20);
        QTest::keyClick(d.DaJiJiezouList, Qt::Key_Down);
        QTest::keyClick(d.DaJiJiezouList, Qt::Key_Down);
        // JieZou changes with the selection before any button is pressed, and only the next
        // display() resets it.
        QCOMPARE(d.JieZou, 22);
        QTest::mouseClick(d.Command2, Qt::LeftButton);
    });
    QVERIFY(!d.display(5));
    QVERIFY(wander.closedByTheSteps());

    // The list still selects item 22; the label and JieZou show the cell's pattern.
    ModalSteps again(d, [&] {
        // display() sets the label and JieZou from its argument without moving the list, so row 22
        // stays current while the label names pattern 5.
        QCOMPARE(d.DaJiJiezouList->currentRow(), 22);
        QCOMPARE(d.Lable1->text(), QStringLiteral("快速4"));
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    });
    QVERIFY(d.display(5));
    QVERIFY(again.closedByTheSteps());
    QCOMPARE(d.JieZou, 5);
}

void SelectDaJiJiezouTest::numbersWithoutAName() {
    // Attribute bytes of a damaged song: past the patterns, past the table, negative.
    Select_DaJi_jiezou d(nullptr);
    // 50 is one past the last row; for each of these numbers the label stays empty and JieZou
    // comes back as given.
    for (int number : {50, 100, 101, 255, -1}) {
        ModalSteps steps(d, [&] {
            QCOMPARE(d.Lable1->text(), QString());
            QTest::mouseClick(d.Command1, Qt::LeftButton);
        });
        QVERIFY(d.display(static_cast<std::int16_t>(number)));
        QVERIFY2(steps.closedByTheSteps(), qPrintable(QString::number(number)));
        QCOMPARE(d.JieZou, number);
    }
}

void SelectDaJiJiezouTest::closing_data() {
    addClosingRows();
}

void SelectDaJiJiezouTest::closing() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);

    Select_DaJi_jiezou d(nullptr);
    // An earlier use leaves the opposite answer behind.
    ModalSteps earlier(
        d, [&] { QTest::mouseClick(confirmed ? d.Command2 : d.Command1, Qt::LeftButton); });
    QCOMPARE(d.display(3), !confirmed);
    QVERIFY(earlier.closedByTheSteps());

    ModalSteps steps(d, [&] {
        clickRow(d.DaJiJiezouList, 6);
        closeDialogBy(how, d, d.Command1, d.Command2, d.DaJiJiezouList);
    });
    QCOMPARE(d.display(3), confirmed);
    QVERIFY(steps.closedByTheSteps());
    QVERIFY(d.isHidden());
    // JieZou keeps the clicked row 6 whether the dialog was confirmed or cancelled; only the
    // result of display() differs.
    QCOMPARE(d.JieZou, 6);
}

void SelectDaJiJiezouTest::customDrumHelp() {
    int opened = 0;
    Select_DaJi_jiezou d([&] { ++opened; });
    ModalSteps steps(d, [&] {
        // The custom-drum button calls the constructor's callback once and leaves the dialog open
        // with its label unchanged, so confirming still returns 3.
        QTest::mouseClick(d.Command3, Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(d.isVisible());
        QCOMPARE(d.Lable1->text(), QStringLiteral("快速2"));
        QTest::mouseClick(d.Command1, Qt::LeftButton);
    });
    QVERIFY(d.display(3));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.JieZou, 3);
}

}  // namespace lumora

QTEST_MAIN(lumora::SelectDaJiJiezouTest)
#include "SelectDaJiJiezouTest.moc"
