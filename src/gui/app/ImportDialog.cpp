/*
 * Builds the parts list for the import question and the dialog that asks it, then reads the user's
 * answers back. importPartRows turns each imported part into a row of name, instrument name and
 * sounding range. The dialog always offers a combo box of keys, each item carrying its fifths
 * count as data. Only when the question lists parts does it add a row-selecting table of them and
 * an all-parts check box. answer() reads the combo's data and, when the table exists, the chosen
 * row and the check box.
 */
#include "gui/app/ImportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <array>

#include "gui/app/FormDialog.h"
#include "harmony/Tables.h"
#include "interchange/MelodyChoice.h"

namespace lumora::gui {

namespace {

// Names of the keys as the song's key names spell them, C4 the middle C.
QString noteName(int key) {
    // Octave is key / 12 - 1 and the name comes from key % 12. For example, key 61 gives 61 % 12 =
    // 1, which is "#C", and 61 / 12 - 1 = 4, so the name is "#C4".
    static constexpr std::array<const char*, 12> kNames = {"C",  "#C", "D",  "#D", "E",  "F",
                                                           "#F", "G",  "#G", "A",  "#A", "B"};
    return QString::fromLatin1(kNames[static_cast<std::size_t>(key % 12)]) +
           QString::number(key / 12 - 1);
}

// Cells are selectable and enabled but lack ItemIsEditable, so the table shows the rows read-only.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

std::vector<ImportPartRow> importPartRows(const ImportedMusic& music) {
    const InstrumentNameTable& instruments = tables().InstrumentNames;
    std::vector<ImportPartRow> rows;
    for (const ImportedPart& part : music.parts) {
        // The profile supplies the part's note count and its lowest and highest keys.
        const PartProfile p = profileOf(part);
        ImportPartRow row;
        row.name = QString::fromStdString(part.name);
        // The program is clamped to 0..127 before it indexes the name table, and padding around
        // the name is trimmed.
        row.instrument =
            QString::fromStdString(
                instruments[static_cast<std::size_t>(std::clamp(part.program, 0, 127))])
                .trimmed();
        // A part with no notes gets an empty range, since its lowest and highest keys say nothing.
        row.range = p.notes > 0 ? noteName(p.lowest) + QStringLiteral("～") + noteName(p.highest)
                                : QString();
        row.notes = p.notes;
        rows.push_back(row);
    }
    return rows;
}

ImportDialog::ImportDialog(const ImportQuestion& question, QWidget* parent)
    : QDialog(parent),
      keys(new QComboBox(this)),
      ok(new QPushButton(QStringLiteral("确认"), this)),
      cancel(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("导入 MIDI 文件"));
    auto* fields = new QFormLayout;
    if (!question.found.isEmpty()) {
        auto* found = new QLabel(question.found, this);
        found->setWordWrap(true);
        fields->addRow(found);
    }
    // Each item's data is the fifths count itself, and answer() reads that data back rather than
    // the combo index.
    for (int f = kLowestImportKey; f <= kHighestImportKey; ++f) {
        keys->addItem(importKeyName(f), f);
    }
    // The index is the clamped fifths minus the lowest key, so a fifths count outside the offered
    // range selects the nearest end.
    keys->setCurrentIndex(std::clamp(question.fifths, kLowestImportKey, kHighestImportKey) -
                          kLowestImportKey);
    fields->addRow(QStringLiteral("乐曲写成："), keys);
    if (!question.parts.empty()) {
        parts = new QTableWidget(static_cast<int>(question.parts.size()), 4, this);
        parts->setHorizontalHeaderLabels({QStringLiteral("声部"), QStringLiteral("乐器"),
                                          QStringLiteral("音域"), QStringLiteral("音符数")});
        for (int r = 0; r < parts->rowCount(); ++r) {
            const ImportPartRow& row = question.parts[static_cast<std::size_t>(r)];
            parts->setItem(r, 0, cell(row.name));
            parts->setItem(r, 1, cell(row.instrument));
            parts->setItem(r, 2, cell(row.range));
            parts->setItem(r, 3, cell(QString::number(row.notes)));
        }
        parts->setSelectionBehavior(QAbstractItemView::SelectRows);
        parts->setSelectionMode(QAbstractItemView::SingleSelection);
        // Wide enough for every column, tall enough for a handful of rows.
        parts->resizeColumnsToContents();
        parts->horizontalHeader()->setStretchLastSection(true);
        // The minimum width sums the row header, the frame on both sides, every column and the
        // vertical scroll bar, so no horizontal scroll bar is needed even when the vertical one
        // shows.
        int width = parts->verticalHeader()->sizeHint().width() + 2 * parts->frameWidth();
        for (int c = 0; c < parts->columnCount(); ++c) {
            width += parts->columnWidth(c);
        }
        parts->setMinimumWidth(width + parts->verticalScrollBar()->sizeHint().width());
        // At most eight rows set the minimum height; more parts scroll.
        const int rows = std::min(parts->rowCount(), 8);
        parts->setMinimumHeight(parts->horizontalHeader()->sizeHint().height() +
                                rows * parts->verticalHeader()->defaultSectionSize() +
                                2 * parts->frameWidth());
        // The melody index is clamped into the rows, so an index beyond the last part still
        // selects a row.
        parts->selectRow(std::clamp(question.melody, 0, parts->rowCount() - 1));
        allParts = new QCheckBox(QStringLiteral("导入全部声部"), this);
        allParts->setToolTip(QStringLiteral(
            "不选时只导入主旋律，其余声部用来判断和弦；选中时其余声部也导入为旋律声部。"));
        fields->addRow(new QLabel(QStringLiteral("主旋律（选一个声部）："), this));
        fields->addRow(parts);
        fields->addRow(allParts);
    }
    ok->setDefault(true);
    layOutFormDialog(*this, fields, ok, cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ImportAnswer ImportDialog::answer() const {
    ImportAnswer a;
    a.fifths = keys->currentData().toInt();
    if (parts != nullptr) {
        const QModelIndexList picked = parts->selectionModel()->selectedRows();
        // With no row selected, the current row is used instead, and 0 when there is no current
        // row (currentRow() is -1).
        a.melody = picked.isEmpty() ? std::max(0, parts->currentRow()) : picked.front().row();
        // allParts is created together with parts, so it is set whenever parts is.
        a.allParts = allParts->isChecked();
    }
    return a;
}

}  // namespace lumora::gui
