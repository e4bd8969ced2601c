// The sheet's choices in the print and PDF dialogs, and the progress box of a long print.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QWidget>
#include <QtTest>

#include "gui/view/SheetDialogs.h"

using namespace lumora;

class SheetDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // The file dialog gets both a drum box and a paper box, and what was offered (drums on,
    // Letter) must come back unchanged before any widget is touched.
    void theFileDialogCarriesPaperAndDrums() {
        QFileDialog dialog;
        addSheetChoices(dialog, {true, QPageSize(QPageSize::Letter)});
        auto* drums = dialog.findChild<QCheckBox*>();
        QVERIFY(drums != nullptr);
        QCOMPARE(drums->text(), QStringLiteral("打印时包括鼓点行"));
        SheetChoice choice = readFileChoice(dialog);
        QVERIFY(choice.withDrums);
        QCOMPARE(choice.pageSize.id(), QPageSize::Letter);

        drums->setChecked(false);
        // The paper box is found by its object name, and index 0 must read back as A4, so
        // reordering its entries changes what this test sees.
        dialog.findChild<QComboBox*>(QStringLiteral("sheetPaper"))->setCurrentIndex(0);
        choice = readFileChoice(dialog);
        QVERIFY(!choice.withDrums);
        QCOMPARE(choice.pageSize.id(), QPageSize::A4);
    }

    // The print dialog is checked only for the drum box here: drums offered off must read back off
    // until the box is ticked.
    void thePrintDialogCarriesDrums() {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        addSheetChoices(dialog, {false, QPageSize(QPageSize::A4)});
        QVERIFY(!readPrintChoice(dialog).withDrums);
        auto* drums = dialog.findChild<QCheckBox*>(QStringLiteral("sheetWithDrums"));
        QVERIFY(drums != nullptr);
        QCOMPARE(drums->text(), QStringLiteral("打印时包括鼓点行"));
        drums->setChecked(true);
        QVERIFY(readPrintChoice(dialog).withDrums);
    }

    // The song's lines with their boxes, the measures per line and the digit size, in both
    // dialogs: what the user leaves or changes there is what the sheet is asked for.
    void theLinesMeasuresAndDigitSizeAreReadBack() {
        // Five lines with their indices, kinds, names and starting check state; the last two start
        // unchecked, so the read-back can tell the offered state from a default.
        SheetChoice offered;
        offered.lines = {{0, SheetRowKind::Chords, "和弦", true},
                         {1, SheetRowKind::Melody, "主旋律", true},
                         {2, SheetRowKind::Lyrics, "歌词", true},
                         {3, SheetRowKind::Drums, "打击乐器", false},
                         {4, SheetRowKind::Melody, "低音", false}};
        QPrinter printer;
        QPrintDialog printDialog(&printer);
        // The same choice goes into both dialogs, and one loop then checks each of them the same
        // way.
        addSheetChoices(printDialog, offered);
        QFileDialog fileDialog;
        addSheetChoices(fileDialog, offered);
        // Each dialog is paired with its own reader; the lambdas capture the dialogs by reference,
        // and both dialogs outlive the loop.
        const std::pair<QDialog*, std::function<SheetChoice()>> dialogs[] = {
            {&printDialog, [&] { return readPrintChoice(printDialog); }},
            {&fileDialog, [&] { return readFileChoice(fileDialog); }},
        };
        for (const auto& [dialog, read] : dialogs) {
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("sheetLines"));
            QVERIFY(list != nullptr);
            QStringList texts;
            QList<bool> checked;
            // Texts and check states are collected in list order, which must follow the order of
            // offered.lines.
            for (int i = 0; i < list->count(); ++i) {
                texts << list->item(i)->text();
                checked << (list->item(i)->checkState() == Qt::Checked);
            }
            QCOMPARE(texts, QStringList({"和弦", "主旋律", "歌词", "打击乐器", "低音"}));
            QCOMPARE(checked, QList<bool>({true, true, true, false, false}));

            // Untouched, the sheet shows the checked lines, measures as they fit, normal digits.
            SheetOptions options = sheetOptionsOf(read());
            // Only the indices of the checked lines, 0, 1 and 2, reach options.lines, and an
            // untouched measures box reads as 0.
            QCOMPARE(options.lines, std::optional(std::vector<int>{0, 1, 2}));
            QCOMPARE(options.measuresPerSystem, 0);
            QVERIFY(options.digitSize == DigitSize::Normal);

            // The drum box checks the drum lines; a line unchecked by hand stays out.
            dialog->findChild<QCheckBox*>(QStringLiteral("sheetWithDrums"))->setChecked(true);
            list->item(2)->setCheckState(Qt::Unchecked);
            list->item(4)->setCheckState(Qt::Checked);
            auto* measures =
                dialog->findChild<QComboBox*>(QStringLiteral("sheetMeasuresPerSystem"));
            QCOMPARE(measures->itemText(0), QStringLiteral("自动"));
            QCOMPARE(measures->count(), 8);  // 自动, 2..8
            // The entries after index 0 are the numbers themselves, so choosing "4" by its text
            // must read back as 4.
            measures->setCurrentText(QStringLiteral("4"));
            auto* size = dialog->findChild<QComboBox*>(QStringLiteral("sheetDigitSize"));
            // The digit size box starts on "中", the entry that reads back as DigitSize::Normal.
            QCOMPARE(size->currentText(), QStringLiteral("中"));
            size->setCurrentText(QStringLiteral("大"));
            options = sheetOptionsOf(read());
            QCOMPARE(options.lines, std::optional(std::vector<int>{0, 1, 3, 4}));
            QCOMPARE(options.measuresPerSystem, 4);
            QVERIFY(options.digitSize == DigitSize::Large);
        }
        // With no lines offered the sheet keeps to the lines it shows by itself.
        QVERIFY(!sheetOptionsOf(SheetChoice{true, QPageSize(QPageSize::A4)}).lines);
    }

    // The ProgressBox is owned by the caller, and its QProgressDialog is a child of window, which
    // is how findChild reaches it.
    void theProgressBoxCancels() {
        QWidget window;
        const std::unique_ptr<ProgressBox> box =
            progressDialog(&window, QStringLiteral("正在输出乐谱……"));
        // step returns true while the box is not cancelled, and the dialog is looked up only after
        // this first step.
        QVERIFY(box->step(0, 10));
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->labelText(), QStringLiteral("正在输出乐谱……"));
        // The total passed to step becomes the dialog's maximum, and the done count becomes its
        // value.
        QCOMPARE(dialog->maximum(), 10);
        QVERIFY(box->step(3, 10));
        QCOMPARE(dialog->value(), 3);
        // After a cancel, the next step returns false, which is how a long print learns to stop.
        dialog->cancel();
        QVERIFY(!box->step(4, 10));
    }
};

QTEST_MAIN(SheetDialogsTest)
#include "SheetDialogsTest.moc"
