/*
 * Builds the line property table as a fixed-size QTableWidget whose cells cannot be edited in
 * place. Its own scroll bars are pinned to their minimum, so only setTopRow moves the rows in
 * view, by hiding the scrolled-past ones. Wheel turns become step signals for the score to act on.
 * Grid rows count the header as row 0, so every item access subtracts one. The first column of
 * each line's two rows is one merged cell holding the line number.
 */
#include "gui/view/PropertyGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QWheelEvent>

#include "gui/view/ScoreFont.h"

namespace lumora::gui {

namespace {

constexpr double kGridFontPoints = 9.0;
// Pixel widths of the number, name/volume, instrument/kind and channel columns, in that order.
constexpr std::array<int, PropertyGrid::kColumns> kColumnWidths = {28, 96, 132, 40};
// Qt's angleDelta units for one notch of a standard mouse wheel.
constexpr int kWheelNotch = 120;
constexpr int kLastLineRow = 2 * kLines;

QTableWidgetItem* makeItem(const QString& text) {
    auto item = std::make_unique<QTableWidgetItem>(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item.release();  // the table takes ownership
}

}  // namespace

PropertyGrid::PropertyGrid(int rowHeightPixels, QWidget* parent)
    : QTableWidget(kGridRows - 1, kColumns, parent) {
    setObjectName(QStringLiteral("grid"));
    setFont(scoreFont(kGridFontPoints));
    setHorizontalHeaderLabels({QStringLiteral("  "), QStringLiteral("名称/音量"),
                               QStringLiteral("乐器/属性"), QStringLiteral("通道")});
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setAutoScroll(false);
    // Whatever moves the table's own scroll bars, they snap back.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [bar](int value) {
            // Comparing with the minimum ends the loop, because the reset's own valueChanged
            // arrives with the minimum and does nothing.
            if (value != bar->minimum()) {
                bar->setValue(bar->minimum());
            }
        });
    }
    for (int c = 0; c < kColumns; ++c) {
        setColumnWidth(c, kColumnWidths[static_cast<std::size_t>(c)]);
    }
    setRowHeights(rowHeightPixels);
    for (int r = 1; r < kGridRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            setItem(r - 1, c, makeItem(QString()));
        }
        // Both rows of a line show its number, merged into one cell.
        item(r - 1, 0)->setText(QString::number((r + 1) / 2));
        item(r - 1, 0)->setTextAlignment(Qt::AlignCenter);
        if (r % 2 == 1) {
            // The span starts on the upper, odd row and covers it and the row below.
            setSpan(r - 1, 0, 2, 1);
        }
    }
}

void PropertyGrid::setRowHeights(int rowHeightPixels) {
    for (int r = 1; r < kGridRows; ++r) {
        setRowHeight(r - 1, rowHeightPixels);
    }
}

void PropertyGrid::fill(const std::array<TrackGridLine, kLines>& lines) {
    for (int i = 0; i < kLines; ++i) {
        const TrackGridLine& line = lines[static_cast<std::size_t>(i)];
        const int upper = 2 * i + 1;
        setCellText(upper, 1, QString::fromStdString(line.name));
        setCellText(upper, 2, QString::fromStdString(line.instrument));
        setCellText(upper, 3, QString::fromStdString(line.channel));
        setCellText(upper + 1, 1, QString::fromStdString(line.volume));
        setCellText(upper + 1, 2, QString::fromStdString(line.kind));
    }
}

void PropertyGrid::setTopRow(int gridRow) {
    // The value is clamped to the scrolling rows. For example, 3 gives 5 and 100 gives 44.
    topRow_ = std::clamp(gridRow, kFixedGridRows, kGridRows - 1);
    // Rows above kFixedGridRows are never touched. With topRow_ = 9, grid rows 5 to 8 (two lines)
    // are hidden, and rows 9 to kLastLineRow are shown.
    for (int r = kFixedGridRows; r < kGridRows; ++r) {
        // Rows 43 and 44 belong to no line and no view row.
        setRowHidden(r - 1, r < topRow_ || r > kLastLineRow);
    }
}

// With an empty body, Qt's click and cursor-key handling cannot scroll the table.
void PropertyGrid::scrollTo(const QModelIndex& /*index*/, ScrollHint /*hint*/) {}

QString PropertyGrid::cellText(int gridRow, int column) const {
    // Row 0 is read from the horizontal header, not from an item.
    if (gridRow == 0) {
        const QTableWidgetItem* header = horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* cell = item(gridRow - 1, column);
    return cell ? cell->text() : QString();
}

void PropertyGrid::setCellText(int gridRow, int column, const QString& text) {
    // A row with no item, including row 0 (table row -1), is left as it is.
    if (QTableWidgetItem* cell = item(gridRow - 1, column)) {
        cell->setText(text);
    }
}

int PropertyGrid::headerHeight() const {
    return horizontalHeader()->height();
}

void PropertyGrid::wheelEvent(QWheelEvent* event) {
    // Partial deltas from fine-grained wheels add up. Three turns of 50 give no step, then no
    // step, then one step with 30 left over. Division truncates toward zero, so -130 gives -1 step
    // with -10 left.
    wheelRemainder_ += event->angleDelta().y();
    const int steps = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= steps * kWheelNotch;
    if (steps != 0) {
        // A positive delta (wheel turned away from the user) gives negative steps.
        emit wheelScrolled(-steps);
    }
    // Accepting keeps the wheel event from reaching the parent widget.
    event->accept();
}

}  // namespace lumora::gui
