#include "gui/view/SheetDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace lumora {

namespace {

constexpr char kDrumsBoxName[] = "sheetWithDrums";
constexpr char kPaperBoxName[] = "sheetPaper";
constexpr int kProgressDelayMs = 500;

QCheckBox* drumsBox(QWidget* parent, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(kWithDrumsText), parent);
    box->setObjectName(QString::fromLatin1(kDrumsBoxName));
    box->setChecked(checked);
    return box;
}

class QtProgressBox final : public ProgressBox {
  public:
    QtProgressBox(QWidget* parent, const QString& text)
        : dialog_(text, QString::fromUtf8(kCancelText), 0, 1, parent) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(kProgressDelayMs);
        dialog_.setAutoClose(true);
        dialog_.setAutoReset(false);
    }

    bool step(int done, int total) override {
        if (dialog_.maximum() != total) {
            dialog_.setMaximum(total);
        }
        // A window-modal box lets pending events, the cancel among them, run here.
        dialog_.setValue(done);
        return !dialog_.wasCanceled();
    }

  private:
    QProgressDialog dialog_;
};

}  // namespace

void addSheetChoices(QPrintDialog& dialog, const SheetChoice& choice) {
    auto* tab = new QWidget;
    tab->setWindowTitle(QStringLiteral("乐谱"));
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(drumsBox(tab, choice.withDrums));
    layout->addStretch();
    dialog.setOptionTabs({tab});
}

SheetChoice readPrintChoice(const QPrintDialog& dialog) {
    SheetChoice choice;
    if (const auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(kDrumsBoxName))) {
        choice.withDrums = box->isChecked();
    }
    return choice;
}

void addSheetChoices(QFileDialog& dialog, const SheetChoice& choice) {
    // Only Qt's own dialog takes widgets of ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) {
        return;
    }
    auto* paper = new QComboBox(&dialog);
    paper->setObjectName(QString::fromLatin1(kPaperBoxName));
    paper->addItem(QStringLiteral("A4"), static_cast<int>(QPageSize::A4));
    paper->addItem(QStringLiteral("Letter"), static_cast<int>(QPageSize::Letter));
    paper->setCurrentIndex(choice.pageSize.id() == QPageSize::Letter ? 1 : 0);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromUtf8(kPaperLabel), &dialog), row, 0);
    grid->addWidget(paper, row, 1);
    grid->addWidget(drumsBox(&dialog, choice.withDrums), row + 1, 1);
}

SheetChoice readFileChoice(const QFileDialog& dialog) {
    SheetChoice choice;
    if (const auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(kDrumsBoxName))) {
        choice.withDrums = box->isChecked();
    }
    if (const auto* paper = dialog.findChild<QComboBox*>(QString::fromLatin1(kPaperBoxName))) {
        choice.pageSize =
            QPageSize(static_cast<QPageSize::PageSizeId>(paper->currentData().toInt()));
    }
    return choice;
}

std::unique_ptr<ProgressBox> progressDialog(QWidget* parent, const QString& text) {
    return std::make_unique<QtProgressBox>(parent, text);
}

}  // namespace lumora
