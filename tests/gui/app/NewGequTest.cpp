/*
 * Tests the new-song dialog NewGequ: its key field, which opens a Select_Diao key dialog, its time
 * signature list, the ways to cancel it, what it keeps between openings, and a title box that
 * takes only GBK characters. Each test builds one Select_Diao and hands it to a NewGequ.
 * ModalSteps runs scripted clicks while a dialog is open modally, and closedByTheSteps() tells
 * whether those steps closed it. display() returns true only when the dialog was confirmed; the
 * Diao and JiePai fields and choice() then hold what was picked.
 */
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/app/NewGequ.h"
#include "gui/harmony/SelectDiao.h"
#include "harmony/DialogDriver.h"

namespace lumora {

// Each `_data` slot supplies the rows that QtTest feeds, one run per row, to the slot of the same
// name without the suffix.
class NewGequTest : public QObject {
    Q_OBJECT

  private slots:
    void keyFieldAndSecondOpening();
    void timeSignatureList();
    void timeSignature_data();
    void timeSignature();
    void cancelling_data();
    void cancelling();
    void boxesKeepTheirTextBetweenOpenings();
    void titleTakesOnlyGbk_data();
    void titleTakesOnlyGbk();
    void typedCharacterOutsideGbkIsDropped();
};

namespace {

// Clicks the key field and, inside the key dialog, the given letter and
// accidental (-1: leave it), then 确认 or 取消.
void pickKey(NewGequ& dialog, Select_Diao& keyDialog, int letter, int accidental, bool confirm,
             const QString& expectedOffered) {
    // These steps run inside the key dialog's modal run, which the click on Text2 below opens. The
    // label check proves the key dialog starts from the key the new-song dialog shows at that
    // moment.
    ModalSteps inKeyDialog(keyDialog, [&] {
        QCOMPARE(keyDialog.DIao_lable->text(), expectedOffered);
        QTest::mouseClick(keyDialog.Diao_option->button(letter), Qt::LeftButton);
        if (accidental >= 0) {
            QTest::mouseClick(keyDialog.ShengJiangHao->button(accidental), Qt::LeftButton);
        }
        // Command2 confirms and Command1 cancels, both here and in NewGequ itself.
        QTest::mouseClick(confirm ? keyDialog.Command2 : keyDialog.Command1, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.Text2, Qt::LeftButton);
    // This fails if the key dialog stayed open or was closed by something other than the scripted
    // clicks.
    QVERIFY(inKeyDialog.closedByTheSteps());
}

// Types on the time signature list, as a user picks an entry by its first
// characters; the list then shows what it holds.
void typeTimeSignature(NewGequ& dialog, const QString& typed, const QString& shown) {
    // The list is not editable, so typed characters act as keyboard search among its entries
    // rather than as text; `shown` is the entry that search lands on.
    QTest::keyClicks(dialog.JiePai_Comb, typed);
    QCOMPARE(dialog.JiePai_Comb->currentText(), shown);
}

}  // namespace

void NewGequTest::keyFieldAndSecondOpening() {
    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新建歌曲"));

    // A worked path: 1=C, then letter button 7 gives 1=G, then a cancelled pick keeps G, then
    // letter 5 with accidental 2 confirmed gives 1=bE.
    ModalSteps first(dialog, [&] {
        QCOMPARE(dialog.Text2->text(), QStringLiteral("1=C"));
        pickKey(dialog, keyDialog, 7, -1, true, "C");
        QCOMPARE(dialog.Text2->text(), QStringLiteral("1=G"));
        // The key dialog starts from the key chosen so far; cancelling it keeps that key.
        pickKey(dialog, keyDialog, 5, 2, false, "G");
        QCOMPARE(dialog.Text2->text(), QStringLiteral("1=G"));
        pickKey(dialog, keyDialog, 5, 2, true, "G");
        QCOMPARE(dialog.Text2->text(), QStringLiteral("1=bE"));
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    // After a confirmed 1=bE the field is expected to hold 0x25, and choice() is expected to
    // report the same value.
    QVERIFY(dialog.display());
    QVERIFY(first.closedByTheSteps());
    QCOMPARE(dialog.Diao, 0x25);
    QCOMPARE(dialog.choice().Diao, 0x25);

    // The second opening starts again at 1=C and confirms it as 3, so a confirmed key is not
    // carried into the next opening.
    ModalSteps second(dialog, [&] {
        QCOMPARE(dialog.Text2->text(), QStringLiteral("1=C"));
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display());
    QVERIFY(second.closedByTheSteps());
    QCOMPARE(dialog.Diao, 3);
    QCOMPARE(dialog.choice().Diao, 3);
}

void NewGequTest::timeSignatureList() {
    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    QStringList entries;
    for (int i = 0; i < dialog.JiePai_Comb->count(); ++i) {
        entries << dialog.JiePai_Comb->itemText(i);
    }
    // The list position is what JiePai holds: 0 for 4/4, 1 for 3/4, 2 for 2/4.
    QCOMPARE(entries, (QStringList{"4/4", "3/4", "2/4"}));
    QCOMPARE(dialog.JiePai_Comb->currentText(), QStringLiteral("4/4"));
    QVERIFY(!dialog.JiePai_Comb->isEditable());
    QVERIFY(dialog.JiePai_Comb->lineEdit() == nullptr);
}

void NewGequTest::timeSignature_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("after");
    // Columns: entry set first, characters typed, entry expected on screen, JiePai expected after
    // confirming.
    QTest::newRow("4/4") << "2/4"
                         << "4/4"
                         << "4/4" << 0;
    QTest::newRow("3/4") << "4/4"
                         << "3/4"
                         << "3/4" << 1;
    QTest::newRow("2/4") << "4/4"
                         << "2/4"
                         << "2/4" << 2;
    // What the list does not hold cannot be chosen: the choice stays as it was.
    QTest::newRow("6/8 is not offered") << "3/4"
                                        << "6/8"
                                        << "3/4" << 1;
}

void NewGequTest::timeSignature() {
    QFETCH(QString, first);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, after);

    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    ModalSteps steps(dialog, [&] {
        // On a non-editable combo box this selects the entry with that text, if the list has one.
        dialog.JiePai_Comb->setCurrentText(first);
        typeTimeSignature(dialog, typed, shown);
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display());
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(dialog.JiePai, after);
    QCOMPARE(dialog.choice().JiePai, after);
}

void NewGequTest::cancelling_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "cancel";
    // Return pressed in the title box counts as cancelling, the same as a click on 取消.
    QTest::newRow("Enter presses 取消") << "enter";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void NewGequTest::cancelling() {
    QFETCH(QString, how);

    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    ModalSteps steps(dialog, [&] {
        typeTimeSignature(dialog, "2/4", "2/4");
        if (how == "cancel") {
            QTest::mouseClick(dialog.Command1, Qt::LeftButton);
        } else if (how == "enter") {
            QTest::keyClick(dialog.GequMingCheng, Qt::Key_Return);
        } else if (how == "escape") {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.close();
        }
    });
    QVERIFY(!dialog.display());
    QVERIFY(steps.closedByTheSteps());
    QVERIFY(!dialog.Confirmed);
    // 2/4 was picked before cancelling, yet JiePai stays 0, so a cancelled opening leaves JiePai
    // at 0 whatever was picked.
    QCOMPARE(dialog.JiePai, 0);
}

void NewGequTest::boxesKeepTheirTextBetweenOpenings() {
    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    ModalSteps first(dialog, [&] {
        QCOMPARE(dialog.JiePai_Comb->currentText(), QStringLiteral("4/4"));
        typeText(dialog.GequMingCheng, QStringLiteral("小星星"));
        typeTimeSignature(dialog, "3/4", "3/4");
        QTest::mouseClick(dialog.Command1, Qt::LeftButton);
    });
    QVERIFY(!dialog.display());
    QVERIFY(first.closedByTheSteps());

    // The title and the time signature typed before the cancel are still in their boxes, and
    // confirming now reports them. Diao is 3, as in the untouched 1=C case.
    ModalSteps second(dialog, [&] {
        QCOMPARE(dialog.GequMingCheng->text(), QStringLiteral("小星星"));
        QCOMPARE(dialog.JiePai_Comb->currentText(), QStringLiteral("3/4"));
        QTest::mouseClick(dialog.Command2, Qt::LeftButton);
    });
    QVERIFY(dialog.display());
    QVERIFY(second.closedByTheSteps());
    const NewSongChoice choice = dialog.choice();
    QCOMPARE(choice.title, std::string("小星星"));
    QCOMPARE(choice.JiePai, 1);
    QCOMPARE(choice.Diao, 3);
}

void NewGequTest::titleTakesOnlyGbk_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    // Columns: starting text, cursor position, text inserted there, expected text and cursor.
    // Example: "ab" with the cursor at 1 and "中😀文" inserted gives "a中文b"; the emoji is dropped, so
    // the cursor ends at 3.
    QTest::newRow("Chinese") << "" << 0 << "小星星"
                             << "小星星" << 3;
    QTest::newRow("emoji among Latin") << "" << 0 << "abc😀def"
                                       << "abcdef" << 6;
    QTest::newRow("only an emoji, mid-text") << "ab" << 1 << "😀"
                                             << "ab" << 1;
    QTest::newRow("emoji between Chinese") << "ab" << 1 << "中😀文"
                                           << "a中文b" << 3;
    // 𠀀 lies beyond the Basic Multilingual Plane and outside GBK, so only 好 is kept and the cursor
    // moves by one.
    QTest::newRow("ideograph beyond GBK") << "" << 0 << "𠀀好"
                                          << "好" << 1;
    QTest::newRow("Hangul, accented Latin") << "" << 0 << "é한·"
                                            << "é·" << 2;
}

void NewGequTest::titleTakesOnlyGbk() {
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, inserted);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);

    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    dialog.GequMingCheng->setText(before);
    dialog.GequMingCheng->setCursorPosition(cursor);
    dialog.GequMingCheng->insert(inserted);
    QCOMPARE(dialog.GequMingCheng->text(), after);
    // The cursor moves past the characters that were kept and nowhere else. When nothing is kept,
    // it stays where it was.
    QCOMPARE(dialog.GequMingCheng->cursorPosition(), cursorAfter);
}

void NewGequTest::typedCharacterOutsideGbkIsDropped() {
    Select_Diao keyDialog;
    NewGequ dialog(keyDialog);
    // typeText enters the characters one at a time, and the title choice() reports is the filtered
    // text.
    typeText(dialog.GequMingCheng, QStringLiteral("春天😀!"));
    QCOMPARE(dialog.GequMingCheng->text(), QStringLiteral("春天!"));
    QCOMPARE(dialog.choice().title, std::string("春天!"));
}

}  // namespace lumora

QTEST_MAIN(lumora::NewGequTest)
#include "NewGequTest.moc"
