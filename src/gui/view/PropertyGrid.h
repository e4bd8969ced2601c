#pragma once

#include <QTableWidget>
#include <array>

#include "model/CellGrid.h"
#include "model/SongLifecycle.h"

namespace lumora::gui {

// The line property grid down the left of the score: a header row and two
// rows per line, 525 twips each, so that every line stands level with its
// view row. Grid row R (1..44) is table row R - 1; rows 1..4 (lines 0 and 1)
// never scroll, like the two fixed view rows.
class PropertyGrid : public QTableWidget {
    Q_OBJECT
  public:
    static constexpr int kGridRows = 45;  // with the header row
    static constexpr int kFixedGridRows = 5;
    static constexpr int kColumns = 4;

    explicit PropertyGrid(int rowHeightPixels, QWidget* parent = nullptr);

    // Every grid row this high, so that a line's two rows stay level with its
    // view row when the score is zoomed.
    void setRowHeights(int rowHeightPixels);

    // The contents of FillTrackGrid.
    void fill(const std::array<TrackGridLine, kLines>& lines);
    // The first scrolling row shown below the fixed rows (5 + 2 V).
    void setTopRow(int gridRow);
    int topRow() const { return topRow_; }
    // Text of grid row R (0 is the header) and column c.
    QString cellText(int gridRow, int column) const;
    void setCellText(int gridRow, int column, const QString& text);
    // Height of the header row, in pixels.
    int headerHeight() const;
    // The grid scrolls only with the score's VSCROLL (setTopRow): a click on a
    // half-shown row or a cursor key must not move it away from the view rows.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  signals:
    // The user turned the mouse wheel over the grid: one step per notch.
    void wheelScrolled(int steps);

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    int topRow_ = kFixedGridRows;
    int wheelRemainder_ = 0;
};

}  // namespace lumora::gui
