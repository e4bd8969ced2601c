// Editing on the drawing surface: the mouse, the keyboard, the tool pointer
// and the lyric box.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "editing/EditContext.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/editing/ToolCursor.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/ScoreFont.h"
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
        default:
            return EditKey::Other;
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
}

void MainWindow::pressEditKey(EditKey key) {
    const ScrollPosition scroll = scrollPosition();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        pressKey(ctx, editState_, scroll, key);
    });
    UpdateToolCursor();
    noteToolBars().showToolState();
}

void MainWindow::UpdateToolCursor() {
    setCursor(toolCursor(editState_));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != EDITWINDOW) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // The press puts the cursor on a cell; the click that follows applies the tool.
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const ViewCell cell =
                viewCellAt(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel, layout_);
            editState_.CursorColumn = static_cast<std::int16_t>(cell.column);
            editState_.CursorRow = static_cast<std::int16_t>(cell.row);
            EDITWINDOW->setFocus(Qt::MouseFocusReason);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (EDITWINDOW->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint())) {
                applyToolAtCursor();
            }
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
                return false;
            }
            pressEditKey(editKeyOf(*key));
            return true;
        }
        default:
            return false;
    }
}

// The box spans the measure from its opening bar to its closing bar, at half
// the score's font size, level with the lyrics row.
void MainWindow::openLyricBox(const LyricBox& box) {
    lyricBox_ = box;
    GeCiEdit->setFont(scoreFont(kScoreFontPoints / 2));
    const int left = (box.MeasureBegin - HSCROLL->value()) * layout_.ColumnWidth;
    const int top =
        box.row * layout_.LineHeight + layout_.DigitHeight / 2 + kTwipsPerPixel * layout_.TopMargin;
    const int width = box.width * layout_.ColumnWidth;
    GeCiEdit->setGeometry(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                          GeCiEdit->sizeHint().height());
    GeCiEdit->setMaxLength(box.width);
    GeCiEdit->setText(QString::fromStdU32String(box.text));
    GeCiEdit->show();
    GeCiEdit->raise();
    GeCiEdit->setFocus(Qt::OtherFocusReason);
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
    GeCiEdit->hide();
    changeSong([&] { lumora::closeLyricBox(song_, box, text, *ui_); });
}

}  // namespace lumora::gui
