/*
 * Puts the sheet's output choices into a print dialog's own tab or under the file name of Qt's
 * non-native save dialog, and reads them back into a SheetChoice. The widgets are found again by
 * fixed object names through findChild, so a widget that is absent leaves its field at the
 * SheetChoice default. Each line's number and kind ride in item data roles of the list, and the
 * drum box checks or unchecks the drum lines. sheetOptionsOf turns a confirmed choice into the
 * layout's options, and progressDialog hides a delayed, window-modal QProgressDialog behind
 * ProgressBox.
 */
#include "gui/view/SheetDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <algorithm>

namespace lumora {

namespace {

// These names are the only link between the builders and readChoices; renaming one side alone
// leaves that field at its default.
constexpr char kDrumsBoxName[] = "sheetWithDrums";
constexpr char kPaperBoxName[] = "sheetPaper";
constexpr char kLinesListName[] = "sheetLines";
constexpr char kMeasuresBoxName[] = "sheetMeasuresPerSystem";
constexpr char kDigitSizeBoxName[] = "sheetDigitSize";
constexpr int kLineRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
// The box appears only once the work has run for half a second.
constexpr int kProgressDelayMs = 500;

QCheckBox* drumsBox(QWidget* parent, bool checked) {
    auto* box = new QCheckBox(QString::fromUtf8(kWithDrumsText), parent);
    box->setObjectName(QString::fromLatin1(kDrumsBoxName));
    box->setChecked(checked);
    return box;
}

// The song's lines, each with its box; the drum box checks and unchecks the drum lines.
QListWidget* linesList(QWidget* parent, const SheetChoice& choice, QCheckBox* drums) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(kLinesListName));
    for (const SheetLineChoice& line : choice.lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.name), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A drum line is also checked when drums are wanted, even if it is not shown by default.
        const bool checked =
            line.shownByDefault || (choice.withDrums && line.kind == SheetRowKind::Drums);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        item->setData(kLineRole, line.line);
        item->setData(kKindRole, static_cast<int>(line.kind));
    }
    // Every line in view up to eight, a scroll bar beyond.
    constexpr int kRowsInView = 8;
    // Example: 3 lines make the list 3 rows high, and 12 lines make it 8 rows with a scroll bar.
    // Every row is assumed as high as the first.
    const int rows = std::clamp(list->count(), 1, kRowsInView);
    list->setFixedHeight(list->sizeHintForRow(0) * rows + 2 * list->frameWidth());
    // Toggling the drum box overrides checks set by hand on drum lines only. The list is the
    // context, so the connection ends with it.
    QObject::connect(drums, &QCheckBox::toggled, list, [list](bool on) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (item->data(kKindRole).toInt() == static_cast<int>(SheetRowKind::Drums)) {
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        }
    });
    return list;
}

QComboBox* measuresBox(QWidget* parent, int measures) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(kMeasuresBoxName));
    // The automatic entry carries 0, the value SheetChoice uses for automatic.
    box->addItem(QString::fromUtf8(kAutomaticText), 0);
    for (int n = kMinMeasuresPerSystem; n <= kMaxMeasuresPerSystem; ++n) {
        box->addItem(QString::number(n), n);
    }
    // findData gives -1 for a count outside kMinMeasuresPerSystem..kMaxMeasuresPerSystem, and the
    // max turns that into the automatic entry.
    box->setCurrentIndex(std::max(0, box->findData(measures)));
    return box;
}

QComboBox* digitSizeBox(QWidget* parent, DigitSize size) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(kDigitSizeBoxName));
    for (const char* text : kDigitSizeTexts) {
        box->addItem(QString::fromUtf8(text));
    }
    // The index is the DigitSize value, so kDigitSizeTexts must follow the enum's order;
    // readChoices casts the index back the same way.
    box->setCurrentIndex(static_cast<int>(size));
    return box;
}

// The lines, the measures per line and the digit size, under each other.
QWidget* layoutChoices(QWidget* parent, const SheetChoice& choice, QCheckBox* drums) {
    auto* widget = new QWidget(parent);
    auto* form = new QFormLayout(widget);
    form->setContentsMargins(0, 0, 0, 0);
    // Without lines there is no list, so readChoices leaves choice.lines empty and the sheet shows
    // its own lines.
    if (!choice.lines.empty()) {
        form->addRow(QString::fromUtf8(kLinesLabel), linesList(widget, choice, drums));
    }
    form->addRow(QString::fromUtf8(kMeasuresLabel), measuresBox(widget, choice.measuresPerSystem));
    form->addRow(QString::fromUtf8(kDigitSizeLabel), digitSizeBox(widget, choice.digitSize));
    return widget;
}

// The choices the dialog's own widgets hold, beside the paper.
SheetChoice readChoices(const QObject& dialog) {
    SheetChoice choice;
    // findChild searches recursively, so widgets on the tab or inside the nested form widget are
    // found.
    if (const auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(kDrumsBoxName))) {
        choice.withDrums = box->isChecked();
    }
    if (const auto* list = dialog.findChild<QListWidget*>(QString::fromLatin1(kLinesListName))) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            choice.lines.push_back({item->data(kLineRole).toInt(),
                                    static_cast<SheetRowKind>(item->data(kKindRole).toInt()),
                                    item->text().toStdString(), item->checkState() == Qt::Checked});
        }
    }
    if (const auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(kMeasuresBoxName))) {
        choice.measuresPerSystem = box->currentData().toInt();
    }
    if (const auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(kDigitSizeBoxName))) {
        choice.digitSize = static_cast<DigitSize>(box->currentIndex());
    }
    return choice;
}

class QtProgressBox final : public ProgressBox {
  public:
    // The range starts at 0..1; step sets the maximum to the real page count.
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
        // wasCanceled stays true once the user cancels, so every later step returns false.
        return !dialog_.wasCanceled();
    }

  private:
    QProgressDialog dialog_;
};

}  // namespace

SheetOptions sheetOptionsOf(const SheetChoice& choice) {
    SheetOptions options;
    options.withDrums = choice.withDrums;
    // With no lines offered, options.lines keeps its default. Otherwise it holds only the checked
    // lines, which is empty when every box is unchecked.
    if (!choice.lines.empty()) {
        std::vector<int> lines;
        for (const SheetLineChoice& line : choice.lines) {
            if (line.shownByDefault) {
                lines.push_back(line.line);
            }
        }
        options.lines = std::move(lines);
    }
    options.measuresPerSystem = choice.measuresPerSystem;
    options.digitSize = choice.digitSize;
    return options;
}

void addSheetChoices(QPrintDialog& dialog, const SheetChoice& choice) {
    auto* tab = new QWidget;
    // The tab's window title is the label the print dialog shows on its tab.
    tab->setWindowTitle(QStringLiteral("乐谱"));
    auto* layout = new QVBoxLayout(tab);
    QCheckBox* drums = drumsBox(tab, choice.withDrums);
    layout->addWidget(layoutChoices(tab, choice, drums));
    // The drum box is made before the choices because the list connects to it, but it is placed
    // below them.
    layout->addWidget(drums);
    layout->addStretch();
    dialog.setOptionTabs({tab});
}

SheetChoice readPrintChoice(const QPrintDialog& dialog) {
    return readChoices(dialog);
}

void addSheetChoices(QFileDialog& dialog, const SheetChoice& choice) {
    // Only Qt's own dialog takes widgets of ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // If the layout is not a grid, nothing is added, and readFileChoice then leaves every field at
    // its default.
    if (grid == nullptr) {
        return;
    }
    auto* paper = new QComboBox(&dialog);
    paper->setObjectName(QString::fromLatin1(kPaperBoxName));
    // The item data is the QPageSize id, which readFileChoice turns back into a QPageSize.
    paper->addItem(QStringLiteral("A4"), static_cast<int>(QPageSize::A4));
    paper->addItem(QStringLiteral("Letter"), static_cast<int>(QPageSize::Letter));
    // Any page size other than Letter shows A4.
    paper->setCurrentIndex(choice.pageSize.id() == QPageSize::Letter ? 1 : 0);
    // Three new rows go under the existing ones: the paper, the drum box, and the choices spanning
    // every column.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromUtf8(kPaperLabel), &dialog), row, 0);
    grid->addWidget(paper, row, 1);
    QCheckBox* drums = drumsBox(&dialog, choice.withDrums);
    grid->addWidget(drums, row + 1, 1);
    grid->addWidget(layoutChoices(&dialog, choice, drums), row + 2, 0, 1, grid->columnCount());
}

SheetChoice readFileChoice(const QFileDialog& dialog) {
    SheetChoice choice = readChoices(dialog);
    // The paper is read only here, because a print dialog's printer has its own paper.
    if (const auto* paper = dialog.findChild<QComboBox*>(QString::fromLatin1(kPaperBoxName))) {
        choice.pageSize =
            QPageSize(static_cast<QPageSize::PageSizeId>(paper->currentData().toInt()));
    }
    return choice;
}

std::unique_ptr<ProgressBox> progressDialog(QWidget* parent, const QString& text) {
    // The returned box owns its QProgressDialog, so the dialog goes when the pointer does.
    return std::make_unique<QtProgressBox>(parent, text);
}

}  // namespace lumora
