// 撤销 and 重做: the song's history of commands.
#include <QAction>
#include <QLineEdit>
#include <QScrollBar>

#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

// Separates the title from the scroll maximum in the text kept with a step;
// the title box takes no control characters.
constexpr char kViewTextSeparator = '\x1f';

}  // namespace

std::string MainWindow::historyText() const {
    return GeQuMingCheng->text().toStdString() + kViewTextSeparator +
           std::to_string(HSCROLL->maximum());
}

void MainWindow::applyHistoryText(const std::string& text) {
    const std::size_t split = text.rfind(kViewTextSeparator);
    GeQuMingCheng->setText(QString::fromStdString(text.substr(0, split)));
    if (split != std::string::npos) {
        HSCROLL->setMaximum(std::stoi(text.substr(split + 1)));
    }
}

void MainWindow::recordHistory() {
    if (!live_ || deferWhileCommandRuns(&MainWindow::recordHistory)) {
        return;
    }
    live_->withSong([&] { history_.record(song_, historyText()); });
    updateHistoryActions();
    updateCaption();
}

void MainWindow::resetHistory() {
    live_->withSong([&] { history_.reset(song_, historyText()); });
    updateHistoryActions();
}

void MainWindow::updateHistoryActions() {
    if (QAction* undo = action(QStringLiteral("撤销"))) {
        undo->setEnabled(history_.canUndo());
    }
    if (QAction* redo = action(QStringLiteral("重做"))) {
        redo->setEnabled(history_.canRedo());
    }
}

void MainWindow::undoCommand() {
    restoreFromHistory(true);
}

void MainWindow::redoCommand() {
    restoreFromHistory(false);
}

// The song comes back as it was, with its header, property grid, scroll
// maximum and picture.
void MainWindow::restoreFromHistory(bool undo) {
    std::string text = historyText();
    const bool restored = live_->withSong(
        [&] { return undo ? history_.undo(song_, text) : history_.redo(song_, text); });
    updateHistoryActions();
    if (!restored) {
        return;
    }
    showSongHeader();
    applyHistoryText(text);
    fillTrackGrid();
    MPaintAll();
    updateCaption();
}

}  // namespace lumora::gui
