// The sheet's choices in the print and PDF dialogs, and the progress box of a long print.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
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
        dialog.findChild<QComboBox*>(QStringLiteral("sheetPaper"))->setCurrentIndex(0);
        choice = readFileChoice(dialog);
        QVERIFY(!choice.withDrums);
        QCOMPARE(choice.pageSize.id(), QPageSize::A4);
    }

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

    void theProgressBoxCancels() {
        QWidget window;
        const std::unique_ptr<ProgressBox> box =
            progressDialog(&window, QStringLiteral("正在输出乐谱……"));
        QVERIFY(box->step(0, 10));
        auto* dialog = window.findChild<QProgressDialog*>();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->labelText(), QStringLiteral("正在输出乐谱……"));
        QCOMPARE(dialog->maximum(), 10);
        QVERIFY(box->step(3, 10));
        QCOMPARE(dialog->value(), 3);
        dialog->cancel();
        QVERIFY(!box->step(4, 10));
    }
};

QTEST_MAIN(SheetDialogsTest)
#include "SheetDialogsTest.moc"
