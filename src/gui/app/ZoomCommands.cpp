// 视图: the score drawn larger. Every layout value follows the zoom level, and with them
// the reach of a paint, the cell under the mouse, the steps of the scroll bars, the rows of
// the property grid, the pages of the playback view and the tool pointer.
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>

#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "view/Zoom.h"

namespace lumora::gui {

void MainWindow::setZoom(int percent) {
    if (!isZoomLevel(percent) || percent == layout_.Zoom) {
        return;
    }
    // The lyric box and the grid's editors stand over cells that are about to move; the
    // words typed so far go to their measure first.
    closeLyricBox();
    gridEditors->hideEditors();

    ViewLayout zoomed = zoomedLayout(baseLayout_, percent);
    zoomed.ViewLeft = layout_.ViewLeft;
    zoomed.ViewTop = layout_.ViewTop;
    layout_ = zoomed;
    grid->setRowHeights(layout_.LineHeight / 2 / kTwipsPerPixel);
    HSCROLL->setPageStep(HScrollPageStep(percent));
    VSCROLL->setPageStep(VScrollPageStep(percent));
    UpdateToolCursor();
    if (playView_->active()) {
        playView_->redrawPage();
    } else {
        keepEditCursorInView();
        MPaintAll();
    }
    emit zoomChanged(percent);
}

void MainWindow::zoomInCommand() {
    setZoom(stepZoom(layout_.Zoom, 1));
}

void MainWindow::zoomOutCommand() {
    setZoom(stepZoom(layout_.Zoom, -1));
}

void MainWindow::actualSizeCommand() {
    setZoom(kActualSize);
}

// Forwards is larger, as in every program that zooms with the wheel.
void MainWindow::zoomByWheel(const QWheelEvent& event) {
    zoomWheelRemainder_ += event.angleDelta().y();
    const int steps = zoomWheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    zoomWheelRemainder_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) {
        setZoom(stepZoom(layout_.Zoom, steps));
    }
}

// Enlarged, the view holds fewer columns and rows; the cell the edit cursor stood on is
// brought back to the view's last whole column or row when it has fallen out of it.
void MainWindow::keepEditCursorInView() {
    if (EDITWINDOW->width() <= 0 || EDITWINDOW->height() <= 0) {
        return;  // not laid out yet: there is no view to keep it in
    }
    // The columns and rows wholly on the surface.
    const int lastColumn =
        std::max(0, EDITWINDOW->width() * kTwipsPerPixel / layout_.ColumnWidth - 1);
    if (editState_.CursorColumn > lastColumn) {
        const int h =
            std::min(HSCROLL->maximum(), HSCROLL->value() + editState_.CursorColumn - lastColumn);
        editState_.CursorColumn =
            static_cast<std::int16_t>(editState_.CursorColumn - (h - HSCROLL->value()));
        HSCROLL->setValue(h);
    }
    // Rows 0 and 1 never scroll.
    const int lastRow = std::max(2, EDITWINDOW->height() * kTwipsPerPixel / layout_.LineHeight - 1);
    if (editState_.CursorRow > lastRow) {
        const int v =
            std::min(VSCROLL->maximum(), VSCROLL->value() + editState_.CursorRow - lastRow);
        editState_.CursorRow =
            static_cast<std::int16_t>(editState_.CursorRow - (v - VSCROLL->value()));
        VSCROLL->setValue(v);
    }
}

// A window moved to a screen of another pixel ratio draws its pictures again at that ratio.
void MainWindow::watchScreen() {
    if (QWindow* window = windowHandle()) {
        connect(window, &QWindow::screenChanged, this, [this] {
            UpdateToolCursor();
            if (playView_->active()) {
                playView_->redrawPage();
            } else {
                MPaintAll();
            }
        });
    }
}

}  // namespace lumora::gui
