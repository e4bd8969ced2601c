// Editing on the drawing surface: the mouse, the keyboard, the tool pointer
// and the lyric box.
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "editing/EditContext.h"
#include "editing/EditCursor.h"
#include "editing/LyricBoxVerse.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/editing/ToolCursor.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "gui/view/ScoreFont.h"
#include "playback/LivePlayback.h"
#include "view/ViewGeometry.h"

namespace lumora::gui {

namespace {

// The keys of the main keyboard row that the editor knows; keys of the
// numeric pad are other keys.
EditKey editKeyOf(const QKeyEvent& event) {
    if (event.modifiers() & Qt::KeypadModifier) {
        return EditKey::Other;
    }
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<EditKey>(static_cast<int>(EditKey::Digit0) + (key - Qt::Key_0));
    }
    switch (key) {
        case Qt::Key_Escape:
            return EditKey::Esc;
        case Qt::Key_Q:
            return EditKey::Q;
        case Qt::Key_Space:
            return EditKey::Space;
        case Qt::Key_D:
            return EditKey::D;
        case Qt::Key_E:
            return EditKey::E;
        case Qt::Key_F:
            return EditKey::F;
        case Qt::Key_Period:
            return EditKey::Dot;
        case Qt::Key_Minus:
            return EditKey::Dash;
        case Qt::Key_T:
            return EditKey::Triplet;
        default:
            return EditKey::Other;
    }
}

std::optional<CursorMove> cursorMoveOf(const QKeyEvent& event) {
    // Ctrl+Home and Ctrl+End: the song's first measure and its end.
    if (event.modifiers() & Qt::ControlModifier) {
        if (event.key() == Qt::Key_Home || event.key() == Qt::Key_End) {
            return event.key() == Qt::Key_Home ? CursorMove::SongStart : CursorMove::SongEnd;
        }
        return std::nullopt;
    }
    switch (event.key()) {
        case Qt::Key_Left:
            return CursorMove::Left;
        case Qt::Key_Right:
            return CursorMove::Right;
        case Qt::Key_Up:
            return CursorMove::Up;
        case Qt::Key_Down:
            return CursorMove::Down;
        case Qt::Key_Home:
            return CursorMove::Home;
        case Qt::Key_End:
            return CursorMove::End;
        default:
            return std::nullopt;
    }
}

}  // namespace

ScrollPosition MainWindow::scrollPosition() const {
    return {static_cast<std::int16_t>(HSCROLL->value()),
            static_cast<std::int16_t>(VSCROLL->value())};
}

void MainWindow::applyToolAtCursor() {
    const ScrollPosition scroll = scrollPosition();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        ApplyTool(ctx, editState_, scroll);
    });
    showEditCursor();
}

void MainWindow::pressEditKey(EditKey key) {
    const ScrollPosition scroll = scrollPosition();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        pressKey(ctx, editState_, scroll, key);
    });
    UpdateToolCursor();
    noteToolBars().showToolState();
    showEditCursor();
}

void MainWindow::UpdateToolCursor() {
    setCursor(toolCursor(editState_, layout_.Zoom, devicePixelRatioF()));
    updateStatusBar();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != EDITWINDOW) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The press puts the cursor on a cell; the click that follows applies the tool.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const ViewCell cell =
                viewCellAt(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel, layout_);
            const QPoint pressed(cell.column, cell.row);
            if (event->type() == QEvent::MouseButtonDblClick) {
                // The second press of a double-click on the cell of the first
                // belongs to that click; on another cell it is a click of its
                // own. Qt may or may not deliver it as a press first.
                const bool pressedAlready = clickArmed_;
                const QPoint first = pressedAlready ? previousPressCell_ : lastPressCell_;
                if (pressed == first) {
                    clickArmed_ = false;
                    return true;
                }
                if (pressedAlready) {
                    return true;
                }
            }
            const int column = HSCROLL->value() + cell.column;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A right click on a bar line offers its marks; it writes nothing.
            if (mouse->button() == Qt::RightButton) {
                if (std::unique_ptr<QMenu> marks = barLineMenu(column)) {
                    clickArmed_ = false;
                    pressMeasure_ = 0;
                    editState_.CursorColumn = static_cast<std::int16_t>(cell.column);
                    editState_.CursorRow = static_cast<std::int16_t>(cell.row);
                    showEditCursor();
                    marks->exec(mouse->globalPosition().toPoint());
                    return true;
                }
            }
            const bool extend = mouse->modifiers() & Qt::ShiftModifier;
            // Shift+click selects measures from the cursor's; it never writes.
            if (extend) {
                const int anchor = selection_ ? selectionAnchor_ : cursorMeasure();
                clickArmed_ = false;
                pressMeasure_ = 0;
                selectMeasures(anchor, measureOfColumn(column));
            } else {
                clearSelection();
                clickArmed_ = true;
                pressMeasure_ = measureOfColumn(column);
            }
            previousPressCell_ = lastPressCell_;
            lastPressCell_ = pressed;
            editState_.CursorColumn = static_cast<std::int16_t>(cell.column);
            editState_.CursorRow = static_cast<std::int16_t>(cell.row);
            EDITWINDOW->setFocus(Qt::MouseFocusReason);
            showEditCursor();
            return true;
        }
        case QEvent::MouseMove: {
            // A drag with the left button onto another cell selects the
            // measures it passes over instead of clicking.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & Qt::LeftButton) || pressMeasure_ == 0) {
                return false;
            }
            const QPoint at = mouse->position().toPoint();
            const ViewCell cell =
                viewCellAt(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel, layout_);
            if (QPoint(cell.column, cell.row) == lastPressCell_ && !selection_) {
                return true;
            }
            clickArmed_ = false;
            selectMeasures(pressMeasure_, measureOfColumn(HSCROLL->value() + cell.column));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            pressMeasure_ = 0;
            const bool armed = std::exchange(clickArmed_, false);
            // With no tool a click past the last bar only places the cursor:
            // adding a measure on every line is a note tool's work.
            const bool pastTheEnd =
                HSCROLL->value() + editState_.CursorColumn > song_.SongHeader.EndColumn;
            if (armed &&
                EDITWINDOW->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint()) &&
                !(editState_.ToolState == kToolNone && pastTheEnd)) {
                applyToolAtCursor();
            }
            return true;
        }
        case QEvent::Wheel:
            scrollByWheel(*static_cast<QWheelEvent*>(event));
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) {
                return false;
            }
            const std::optional<CursorMove> move = cursorMoveOf(*key);
            if (!move && (key->modifiers() & Qt::ControlModifier)) {
                return false;
            }
            if (move) {
                // Shift with a cursor key selects from the measure the cursor leaves.
                const bool extend = key->modifiers() & Qt::ShiftModifier;
                const int anchor = selection_ ? selectionAnchor_ : cursorMeasure();
                moveEditCursor(*move);
                if (extend) {
                    selectMeasures(anchor, cursorMeasure());
                } else {
                    clearSelection();
                }
                return true;
            }
            if (key->key() == Qt::Key_Escape && selection_) {
                clearSelection();
                return true;
            }
            if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
                scrollPage(key->key() == Qt::Key_PageDown ? 1 : -1);
                return true;
            }
            pressEditKey(editKeyOf(*key));
            return true;
        }
        default:
            return false;
    }
}

// The cursor keys move over what the user sees; the view scrolls so that the
// cursor's cell stays in it.
void MainWindow::moveEditCursor(CursorMove move) {
    const ScrollPosition scroll = scrollPosition();
    const CursorCell from{lineOfRow(editState_.CursorRow, scroll),
                          scroll.HScroll + editState_.CursorColumn};
    const CursorCell to =
        live_->withSong([&] { return lumora::moveEditCursor(song_, from, move); });
    const ViewPort view = viewPort();
    int h = HSCROLL->value();
    if (move == CursorMove::SongStart) {
        h = 0;  // the first measure with its opening bar
    } else if (to.column < h) {
        h = to.column;
    } else if (to.column > h + view.LastViewColumn) {
        h = to.column - view.LastViewColumn;
    }
    int v = VSCROLL->value();
    int row = to.line;
    if (to.line >= 2) {
        const int lastRow = std::max(2, static_cast<int>(view.LastViewRow));
        v = std::clamp(v, to.line - lastRow, to.line - 2);
        v = std::clamp(v, VSCROLL->minimum(), VSCROLL->maximum());
        row = to.line - v;
    }
    HSCROLL->setValue(std::clamp(h, HSCROLL->minimum(), HSCROLL->maximum()));
    VSCROLL->setValue(v);
    editState_.CursorColumn = static_cast<std::int16_t>(to.column - HSCROLL->value());
    editState_.CursorRow = static_cast<std::int16_t>(row);
    showEditCursor();
}

// The wheel scrolls the lines, with Shift the columns; one notch is one step.
// With Ctrl it zooms.
void MainWindow::scrollByWheel(const QWheelEvent& event) {
    if (event.modifiers() & Qt::ControlModifier) {
        zoomByWheel(event);
        return;
    }
    const QPoint delta = event.angleDelta();
    const int amount = delta.y() != 0 ? delta.y() : delta.x();
    wheelRemainder_ += amount;
    const int steps = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps == 0) {
        return;
    }
    const bool columns = (event.modifiers() & Qt::ShiftModifier) || delta.y() == 0;
    QScrollBar* bar = columns ? HSCROLL : VSCROLL;
    bar->setValue(bar->value() - steps * bar->singleStep());
}

// PageUp and PageDown: the columns of one view further.
void MainWindow::scrollPage(int direction) {
    const int page = std::max(1, EDITWINDOW->width() * kTwipsPerPixel / layout_.ColumnWidth);
    HSCROLL->setValue(HSCROLL->value() + direction * page);
}

// The frame on the edit cursor's cell is drawn over the picture; the picture
// itself stays as the renderer made it.
void MainWindow::showEditCursor() {
    // During playback the pages move under it; over a measure whose words are
    // being typed the box itself shows where the user is.
    if ((playView_ && playView_->active()) || lyricBox_) {
        EDITWINDOW->setCursorFrame(std::nullopt);
    } else {
        const int x = editState_.CursorColumn * layout_.ColumnWidth / kTwipsPerPixel;
        const int y = editState_.CursorRow * layout_.LineHeight / kTwipsPerPixel;
        const int w = layout_.ColumnWidth / kTwipsPerPixel;
        const int h = layout_.LineHeight / kTwipsPerPixel;
        EDITWINDOW->setCursorFrame(QRect(x, y, w, h));
    }
    showSelectionBand();
    updateStatusBar();
    followCursorInTextEntry();
}

// The box covers the measure's own columns, at half the score's font size,
// level with the lyrics row.
void MainWindow::openLyricBox(const LyricBox& box) {
    lyricBox_ = box;
    GeCiEdit->setFont(scoreFont(kScoreFontPoints / 2 * (layout_.Zoom / 100.0)));
    const int left = (box.firstColumn() - HSCROLL->value()) * layout_.ColumnWidth;
    const int top =
        box.row * layout_.LineHeight + layout_.DigitHeight / 2 + kTwipsPerPixel * layout_.TopMargin;
    const int width = box.width * layout_.ColumnWidth;
    const QRect place(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                      GeCiEdit->sizeHint().height());
    if (box.flows()) {
        GeCiEdit->openVerse(
            place, QString::fromStdU32String(box.text), [this, box](const QString& typed) {
                return lyricBoxPreviewHtml(previewLyricBox(song_, box, typed.toStdU32String()));
            });
    } else {
        GeCiEdit->open(place, QString::fromStdU32String(box.text), box.width);
    }
    showEditCursor();
}

// The words go to the line the box was opened on, whatever the view has
// scrolled to meanwhile.
void MainWindow::closeLyricBox() {
    if (!lyricBox_ || deferWhileCommandRuns(&MainWindow::closeLyricBox)) {
        return;
    }
    const LyricBox box = *lyricBox_;
    lyricBox_.reset();
    const std::u32string text = GeCiEdit->text().toStdU32String();
    const bool hadFocus = GeCiEdit->hasFocus();
    GeCiEdit->hide();
    changeSong([&] { lumora::closeLyricBox(song_, box, text, *ui_); });
    // Closed by Enter or Esc: typing goes on on the score.
    if (hadFocus) {
        EDITWINDOW->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace lumora::gui
