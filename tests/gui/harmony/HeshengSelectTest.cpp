/*
 * Checks the chord and fingering dialog: its fixed window and controls, how the root, accidental,
 * size and seventh options build a chord code and show a code they are given, the continue mark,
 * the list of play patterns, every way of closing it and the test sound it sends to a recording
 * output. Each test builds a Fixture, hands its clicks to ModalSteps and then calls display(),
 * which blocks until the dialog closes and returns whether it was confirmed. The chord code packs
 * the root as (button index + 1) * 32 with flag bits for sharp, flat, minor and seventh, so the
 * expected numbers in the data rows can be traced by hand.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <vector>

#include "gui/harmony/HeshengSelect.h"
#include "harmony/DialogDriver.h"
#include "harmony/KeyChordCodes.h"
#include "playback/RecordingOut.h"

namespace lumora {

namespace {

void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// Scrolling the item into view first makes visualItemRect give a place inside the viewport, so the
// click lands on the row even for patterns far down the list.
void clickPattern(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
}

// Drops the timing of each recorded event and keeps only the packed message words, so a test
// compares just which notes were sent.
std::vector<std::uint32_t> messages(const RecordingOut& out) {
    std::vector<std::uint32_t> sent;
    for (const TimedMessage& event : out.events()) {
        sent.push_back(event.message);
    }
    return sent;
}

// Note on, channel 0, velocity 100.
constexpr std::uint32_t noteOn(std::uint8_t key) {
    // Packs a MIDI short message with the status byte 0x90 lowest, the key in the second byte and
    // velocity 0x64 in the third: noteOn(60) is 0x643C90.
    return 0x640090u | (static_cast<std::uint32_t>(key) << 8);
}

// A dialog as the main window makes it, with its output and callbacks in reach.
struct Fixture {
    // Declared before the dialog, so the output is built first and destroyed last and outlives the
    // dialog that holds on to it.
    RecordingOut out;
    bool playing = false;
    int helpOpened = 0;
    // The lambdas capture this, so flipping playing or reading helpOpened later is seen by the
    // dialog; both fields are set before the dialog is constructed because they come first.
    HeshengSelect dialog{out, [this] { return playing; }, [this] { ++helpOpened; }};
};

}  // namespace

class HeshengSelectTest : public QObject {
    Q_OBJECT

  private slots:
    void windowAndControls();
    void optionsBuildTheChord_data();
    void optionsBuildTheChord();
    void optionsCarryOverToTheNextUse();
    void optionsShowTheChordGiven_data();
    void optionsShowTheChordGiven();
    void continueMarkRoundTrip();
    void continuePreviousChordKeepsThePattern();
    void patternChoiceThenCancel();
    void patternNumbersWithoutAName();
    void closing_data();
    void closing();
    void testSound();
    void testSoundDuringPlayback();
    void testSoundEndsWithTheDialog();
    void customChordHelp();
};

void HeshengSelectTest::windowAndControls() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("和弦与演奏指法选择"));
    // Equal minimum and maximum sizes leave the window no room to be resized.
    QCOMPARE(d.minimumSize(), QSize(441, 255));
    QCOMPARE(d.maximumSize(), QSize(441, 255));
    QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(d.palette().color(QPalette::Window), QColor(192, 192, 192));

    QCOMPARE(d.Label1->text(), QStringLiteral("你选中的和弦:"));
    QCOMPARE(d.Label2->text(), QStringLiteral("选中的演奏指法:"));
    QCOMPARE(d.Text1->text(), QStringLiteral("F"));
    QCOMPARE(d.JieZouXingText->text(), QStringLiteral("F"));
    QVERIFY(d.Text1->isReadOnly());
    QVERIFY(d.JieZouXingText->isReadOnly());
    QVERIFY(d.Text1->font().bold());
    QCOMPARE(d.Command3->text(), QStringLiteral("继续前一和弦"));
    QCOMPARE(d.Test->text(), QStringLiteral("试听"));
    QCOMPARE(d.Command1->text(), QStringLiteral("取消"));
    QCOMPARE(d.Command2->text(), QStringLiteral("确认"));
    QCOMPARE(d.Command4->text(), QStringLiteral("自定义和弦"));
    QVERIFY(d.Command2->isDefault());
    QVERIFY(!d.Command1->isDefault());

    const QStringList roots = {"A", "B", "C", "D", "E", "F", "G"};
    QCOMPARE(d.A->buttons().size(), 7);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(d.A->button(i)->text(), roots[i]);
    }
    QCOMPARE(d.Option1->text(), QStringLiteral("b"));
    QCOMPARE(d.Option2->text(), QStringLiteral("#"));
    QCOMPARE(d.Option3->text(), QStringLiteral("无"));
    QCOMPARE(d.Daxiao->button(0)->text(), QStringLiteral("大和弦"));
    QCOMPARE(d.Daxiao->button(1)->text(), QStringLiteral("小和弦"));
    QCOMPARE(d.Option4->text(), QStringLiteral("是"));
    QCOMPARE(d.Option5->text(), QStringLiteral("不是"));

    // The start state: A, 无, 不是, and neither size.
    QCOMPARE(d.A->checkedId(), 0);
    QVERIFY(d.Option3->isChecked() && !d.Option1->isChecked() && !d.Option2->isChecked());
    QVERIFY(d.Option5->isChecked() && !d.Option4->isChecked());
    // A checkedId of -1 means neither major nor minor is checked at the start.
    QCOMPARE(d.Daxiao->checkedId(), -1);

    // Every option lies inside the window, where it can be clicked.
    for (QRadioButton* option : d.findChildren<QRadioButton*>()) {
        // Maps the option's origin into dialog coordinates and pairs it with its size, giving its
        // rectangle within the dialog.
        const QRect place(option->mapTo(&d, QPoint(0, 0)), option->size());
        QVERIFY2(d.rect().contains(place), qPrintable(option->text()));
    }

    QStringList names;
    for (int row = 0; row < d.HeshengJiezhouList->count(); ++row) {
        names << d.HeshengJiezhouList->item(row)->text();
    }
    const QStringList builtIn = {"继续前一节奏", "停止和弦",  "分解和弦", "节奏1",
                                 "分解和弦2",    "分解和弦3", "伦巴",     "伦巴1",
                                 "结束1",        "结束2",     "节奏2"};
    const QStringList styleFigures = {
        "摇滚扫弦",         "摇滚扫弦(3拍)", "摇滚扫弦(2拍)", "爵士伴奏",    "爵士伴奏(3拍)",
        "爵士伴奏(2拍)",    "乡村",          "乡村(3拍)",     "乡村(2拍)",   "分解和弦(3拍)",
        "分解和弦(2拍)",    "爵士伴奏2",     "摇滚切分",      "摇滚Shuffle", "摇滚Shuffle(3拍)",
        "摇滚Shuffle(2拍)", "结束3"};
    // The eleven built-in patterns and seventeen style figures make 28 rows, so pattern numbers 0
    // to 27 have names.
    QCOMPARE(names, builtIn + styleFigures);
}

void HeshengSelectTest::optionsBuildTheChord_data() {
    QTest::addColumn<QStringList>("clicks");  // option texts, clicked in order
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Opened on the continue mark, the options stay as they start: A is
    // preselected and, with no size chosen, the chord is minor.
    QTest::newRow("是 on a fresh dialog") << QStringList{"是"} << 38 << "Am7";
    // Codes are the root (button index + 1) times 32 plus flags: 0x10 sharp, 0x08 flat, 0x04
    // minor, 0x02 seventh. C is index 2, so C major is 3 * 32 = 96; #F7 is 192 + 16 + 2 = 210; bBm
    // is 64 + 8 + 4 = 76.
    QTest::newRow("C major") << QStringList{"C", "大和弦"} << 96 << "C";
    QTest::newRow("#F major seventh") << QStringList{"F", "#", "大和弦", "是"} << 210 << "#F7";
    QTest::newRow("bB minor") << QStringList{"B", "b", "小和弦"} << 76 << "bBm";
    QTest::newRow("sharp taken back") << QStringList{"G", "#", "大和弦", "无"} << 224 << "G";
    QTest::newRow("seventh taken back") << QStringList{"D", "是", "不是"} << 132 << "Dm";
    // Choosing b after # leaves only the flat: E gives 160, plus 8 flat and 4 minor, 172.
    QTest::newRow("flat replaces sharp") << QStringList{"E", "#", "b"} << 172 << "bEm";
}

void HeshengSelectTest::optionsBuildTheChord() {
    QFETCH(QStringList, clicks);
    QFETCH(int, code);
    QFETCH(QString, text);

    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        for (const QString& caption : clicks) {
            QAbstractButton* target = nullptr;
            // Looks the caption up among every radio button of the dialog; the last one with that
            // text wins.
            for (QRadioButton* option : d.findChildren<QRadioButton*>()) {
                if (option->text() == caption) {
                    target = option;
                }
            }
            QVERIFY2(target != nullptr, qPrintable(caption));
            click(target);
        }
        QCOMPARE(d.Text1->text(), text);
        click(d.Command2);
    });
    // The second argument is the pattern number, which comes back unchanged in JieZou because no
    // step touches the list.
    QVERIFY(d.display(kChordContinue, 2));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.hexian, code);
    QCOMPARE(QString::fromStdString(getHexianName(d.hexian)), text);
    QCOMPARE(d.JieZou, 2);
    // The shifts and masks here decode the code the same way the rows built it, so each flag field
    // must agree with its bit.
    QCOMPARE(d.HeXianBianHao, code / 32);
    QCOMPARE(d.IsDa, (code & 0x04) == 0);
    QCOMPARE(d.Is7, (code & 0x02) != 0);
    QCOMPARE(d.HaveSheng, (code & 0x10) != 0);
    QCOMPARE(d.haveJiang, (code & 0x08) != 0);
}

void HeshengSelectTest::optionsCarryOverToTheNextUse() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps first(d, [&] {
        click(d.A->button(2));
        click(d.Daxiao->button(0));
        QCOMPARE(d.Text1->text(), QStringLiteral("C"));
        click(d.Command2);
    });
    // Code 64 is B major (root 2 * 32), so the clicks on C and major really change the options
    // before confirming 96.
    QVERIFY(d.display(64, 0));
    QVERIFY(first.closedByTheSteps());
    QCOMPARE(d.hexian, 96);

    // The continue mark names no chord, so the options stay as last chosen and
    // one click builds from all four groups.
    ModalSteps seventh(d, [&] {
        QCOMPARE(d.Text1->text(), QStringLiteral("."));
        QCOMPARE(d.A->checkedId(), 2);
        QCOMPARE(d.Daxiao->checkedId(), 0);
        click(d.Option4);
        QCOMPARE(d.Text1->text(), QStringLiteral("C7"));
        click(d.Command2);
    });
    QVERIFY(d.display(kChordContinue, 0));
    QVERIFY(seventh.closedByTheSteps());
    // 98 is the kept C major 96 with the seventh bit 0x02 added.
    QCOMPARE(d.hexian, 98);
}

void HeshengSelectTest::optionsShowTheChordGiven_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("root");            // A->checkedId()
    QTest::addColumn<QString>("accidental");  // the checked option's text
    QTest::addColumn<int>("size");            // Daxiao->checkedId()
    QTest::addColumn<QString>("withSeventh");

    QTest::newRow("F7") << 194 << 5 << "无" << 0 << "F7";
    QTest::newRow("F") << 192 << 5 << "无" << 0 << "F7";
    QTest::newRow("Am") << 36 << 0 << "无" << 1 << "Am7";
    QTest::newRow("#Cm7") << 118 << 2 << "#" << 1 << "#Cm7";
    QTest::newRow("bB") << 72 << 1 << "b" << 0 << "bB7";
}

// Each use first shows another chord, so that nothing carried over from it
// can pass for the chord given.
void HeshengSelectTest::optionsShowTheChordGiven() {
    QFETCH(int, code);
    QFETCH(int, root);
    QFETCH(QString, accidental);
    QFETCH(int, size);
    QFETCH(QString, withSeventh);

    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps other(d, [&] {
        click(d.A->button(6));
        click(d.Option2);
        // Picks the opposite size to the chord under test, so a size left over from this use
        // cannot match the expected one by chance.
        click(d.Daxiao->button(code & kChordMinor ? 0 : 1));
        click(d.Option5);
        click(d.Command2);
    });
    QVERIFY(d.display(kChordContinue, 0));
    QVERIFY(other.closedByTheSteps());

    ModalSteps steps(d, [&] {
        QCOMPARE(d.Text1->text(), QString::fromStdString(getHexianName(code)));
        QCOMPARE(d.A->checkedId(), root);
        for (QRadioButton* option : {d.Option1, d.Option2, d.Option3}) {
            QCOMPARE(option->isChecked(), option->text() == accidental);
        }
        QCOMPARE(d.Daxiao->checkedId(), size);
        QCOMPARE(d.Option4->isChecked(), (code & kChordSeventh) != 0);
        QCOMPARE(d.Option5->isChecked(), (code & kChordSeventh) == 0);
        click(d.Option4);
        QCOMPARE(d.Text1->text(), withSeventh);
        click(d.Command2);
    });
    QVERIFY(d.display(static_cast<std::uint8_t>(code), 3));
    QVERIFY(steps.closedByTheSteps());
    // The given chord plus a click on 是 must yield the given code with only the seventh bit added.
    QCOMPARE(d.hexian, code | kChordSeventh);
    QCOMPARE(d.JieZou, 3);
}

void HeshengSelectTest::continueMarkRoundTrip() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        QCOMPARE(d.Text1->text(), QStringLiteral("."));
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("伦巴"));
        click(d.Command2);
    });
    // Code 1 shows as the continue mark '.', and pattern 6 is the seventh list row, 伦巴; confirming
    // without a click returns both unchanged.
    QVERIFY(d.display(1, 6));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.hexian, 1);
    QCOMPARE(d.JieZou, 6);
}

void HeshengSelectTest::continuePreviousChordKeepsThePattern() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        click(d.A->button(3));
        clickPattern(d.HeshengJiezhouList, 4);
        click(d.Command3);
        QCOMPARE(d.Text1->text(), QStringLiteral("."));
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("分解和弦2"));
        click(d.Command2);
    });
    QVERIFY(d.display(96, 2));
    QVERIFY(steps.closedByTheSteps());
    // 继续前一和弦 replaces the chord with code 1 but keeps the pattern chosen just before (row 4), and
    // the root option stays on D.
    QCOMPARE(d.hexian, 1);
    QCOMPARE(d.JieZou, 4);
    QCOMPARE(d.A->checkedId(), 3);
}

void HeshengSelectTest::patternChoiceThenCancel() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("分解和弦"));
        clickPattern(d.HeshengJiezhouList, 7);
        // Choosing a pattern sets JieZou at once, before the dialog is confirmed.
        QCOMPARE(d.JieZou, 7);
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("伦巴1"));
        // A key release chooses too, so the arrow keys walk the list.
        QTest::keyClick(d.HeshengJiezhouList, Qt::Key_Down);
        QCOMPARE(d.JieZou, 8);
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("结束1"));
        click(d.Command1);
    });
    // Cancel makes display() return false even though JieZou was changed during this use.
    QVERIFY(!d.display(96, 2));
    QVERIFY(steps.closedByTheSteps());

    // The next use starts from its own cell's pattern, whatever the list still selects.
    ModalSteps again(d, [&] {
        // Pattern 1 is the second row, 停止和弦, so the label follows the display argument rather than
        // the row 8 left selected.
        QCOMPARE(d.JieZouXingText->text(), QStringLiteral("停止和弦"));
        click(d.Command2);
    });
    QVERIFY(d.display(96, 1));
    QVERIFY(again.closedByTheSteps());
    QCOMPARE(d.JieZou, 1);
}

void HeshengSelectTest::patternNumbersWithoutAName() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    // 28 is one past the last row; these numbers show an empty name yet still come back unchanged
    // when confirmed.
    for (int number : {28, 100, 101, 255}) {
        ModalSteps steps(d, [&] {
            QCOMPARE(d.JieZouXingText->text(), QString());
            click(d.Command2);
        });
        QVERIFY(d.display(96, static_cast<std::uint8_t>(number)));
        QVERIFY2(steps.closedByTheSteps(), qPrintable(QString::number(number)));
        QCOMPARE(d.JieZou, number);
    }
}

void HeshengSelectTest::closing_data() {
    addClosingRows();
}

void HeshengSelectTest::closing() {
    QFETCH(QString, how);
    QFETCH(bool, confirmed);

    Fixture f;
    HeshengSelect& d = f.dialog;
    // An earlier use leaves the opposite answer behind.
    ModalSteps earlier(d, [&] { click(confirmed ? d.Command1 : d.Command2); });
    QCOMPARE(d.display(96, 0), !confirmed);
    QVERIFY(earlier.closedByTheSteps());

    ModalSteps steps(d, [&] {
        click(d.A->button(6));
        // Command2 is the OK button and Command1 cancel, matching the order closeDialogBy expects.
        closeDialogBy(how, d, d.Command2, d.Command1);
    });
    QCOMPARE(d.display(96, 0), confirmed);
    QVERIFY(steps.closedByTheSteps());
    QVERIFY(d.isHidden());
}

void HeshengSelectTest::testSound() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        // C: C, E, G and no seventh.
        click(d.Test);
        QVERIFY(f.out.isOpen());
        // C major sounds root, third and fifth: keys 60, 64 and 67; a second click on 试听 stops the
        // test and closes the output.
        QCOMPARE(messages(f.out), std::vector<std::uint32_t>({noteOn(60), noteOn(64), noteOn(67)}));
        click(d.Test);
        QVERIFY(!f.out.isOpen());
        QCOMPARE(f.out.closeCount(), 1);
        f.out.takeEvents();

        // bBm7: four keys, the seventh last.
        click(d.A->button(1));
        click(d.Option1);
        click(d.Daxiao->button(1));
        click(d.Option4);
        click(d.Test);
        QCOMPARE(messages(f.out),
                 std::vector<std::uint32_t>({noteOn(58), noteOn(61), noteOn(65), noteOn(68)}));
        click(d.Test);
        f.out.takeEvents();

        // The continue mark sounds nothing but still opens the output.
        click(d.Command3);
        click(d.Test);
        QVERIFY(f.out.isOpen());
        // Three opens so far: one for C, one for bBm7 and one for the continue mark, which sends
        // no notes.
        QCOMPARE(f.out.openCount(), 3);
        QVERIFY(messages(f.out).empty());

        // Leaving the dialog does not stop the test.
        click(d.Command2);
    });
    QVERIFY(d.display(96, 0));
    QVERIFY(steps.closedByTheSteps());
    QVERIFY(f.out.isOpen());

    ModalSteps off(d, [&] {
        click(d.Test);
        click(d.Command1);
    });
    d.display(96, 0);
    QVERIFY(off.closedByTheSteps());
    QVERIFY(!f.out.isOpen());
    // The third close: the C test, the bBm7 test and the 试听 click in this use; cancelling the
    // dialog adds none.
    QCOMPARE(f.out.closeCount(), 3);
}

void HeshengSelectTest::testSoundDuringPlayback() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    // Opened here as the song's output, so the dialog finds it open and playing reported true.
    f.out.open();
    f.playing = true;
    ModalSteps steps(d, [&] {
        click(d.Test);
        click(d.Test);
        click(d.Command1);
    });
    d.display(96, 0);
    QVERIFY(steps.closedByTheSteps());
    // The song keeps its output; the chord only joins in.
    QVERIFY(f.out.isOpen());
    QCOMPARE(f.out.openCount(), 1);
    QCOMPARE(f.out.closeCount(), 0);
    // The chord was sent on the open output, and the second click left it open because playback
    // holds it.
    QCOMPARE(messages(f.out), std::vector<std::uint32_t>({noteOn(60), noteOn(64), noteOn(67)}));
}

void HeshengSelectTest::testSoundEndsWithTheDialog() {
    RecordingOut out;
    {
        HeshengSelect dialog(
            out, [] { return false; }, [] {});
        ModalSteps steps(dialog, [&] {
            click(dialog.Test);
            click(dialog.Command2);
        });
        dialog.display(96, 0);
        QVERIFY(steps.closedByTheSteps());
        QVERIFY(out.isOpen());
    }
    QVERIFY(!out.isOpen());
}

void HeshengSelectTest::customChordHelp() {
    Fixture f;
    HeshengSelect& d = f.dialog;
    ModalSteps steps(d, [&] {
        click(d.Command4);
        QCOMPARE(f.helpOpened, 1);
        QVERIFY(d.isVisible());
        // The help button calls the fixture callback once and changes nothing: the dialog stays
        // open on Am7 (32 + 4 + 2 = 38).
        QCOMPARE(d.Text1->text(), QStringLiteral("Am7"));
        click(d.Command2);
    });
    QVERIFY(d.display(38, 3));
    QVERIFY(steps.closedByTheSteps());
    QCOMPARE(d.hexian, 38);
    QCOMPARE(d.JieZou, 3);
}

}  // namespace lumora

QTEST_MAIN(lumora::HeshengSelectTest)
#include "HeshengSelectTest.moc"
