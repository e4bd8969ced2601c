// Whole measures: selecting them on the score, cut, copy and paste through the
// system clipboard, inserting and deleting them, and the toolbar's 快进.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "editing/EditContext.h"
#include "editing/MeasureClipboard.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "playback/LivePlayback.h"
#include "view/ViewGeometry.h"

namespace lumora::gui {

namespace {

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

}  // namespace

// The bar lines are written on the GUI thread only, so it reads them without
// the song's lock (which a start of playback may hold around a redraw).

// The measure that holds an absolute column; a column past the last bar
// counts as the place after the last measure (measureCount + 1).
int MainWindow::measureOfColumn(int column) const {
    const int measure = measureAt(song_, column);
    return measure > 0 ? measure : measureCount(song_) + 1;
}

int MainWindow::cursorMeasure() const {
    return measureOfColumn(HSCROLL->value() + editState_.CursorColumn);
}

void MainWindow::selectMeasures(int anchor, int to) {
    const int count = measureCount(song_);
    if (count == 0) {
        clearSelection();
        return;
    }
    anchor = std::clamp(anchor, 1, count);
    to = std::clamp(to, 1, count);
    selectionAnchor_ = anchor;
    selection_ = MeasureRange{std::min(anchor, to), std::max(anchor, to)};
    showSelectionBand();
    updateStatusBar();
}

void MainWindow::clearSelection() {
    if (!selection_) {
        return;
    }
    selection_.reset();
    showSelectionBand();
    updateStatusBar();
}

// The band spans the selected measures from their opening bar to their
// closing bar, over every row; it is hidden while the song plays.
void MainWindow::showSelectionBand() {
    if (selection_ && !isMeasureRange(song_, *selection_)) {
        selection_.reset();  // the measures are gone (undo, a new song)
    }
    if (!selection_ || (playView_ && playView_->active())) {
        EDITWINDOW->setSelectionBand(std::nullopt);
        return;
    }
    const std::vector<std::int16_t> bars = barColumns(song_);
    const int first = bars[static_cast<std::size_t>(selection_->first - 1)] - HSCROLL->value();
    const int last = bars[static_cast<std::size_t>(selection_->last)] - HSCROLL->value();
    const int left = std::max(0, first * layout_.ColumnWidth / kTwipsPerPixel);
    const int right = (last + 1) * layout_.ColumnWidth / kTwipsPerPixel;
    if (right <= left) {
        EDITWINDOW->setSelectionBand(std::nullopt);
        return;
    }
    EDITWINDOW->setSelectionBand(QRect(left, 0, right - left, EDITWINDOW->height()));
}

std::optional<MeasureRange> MainWindow::commandRange() const {
    if (selection_) {
        return selection_;
    }
    const int measure = cursorMeasure();
    if (measure > measureCount(song_)) {
        return std::nullopt;
    }
    return MeasureRange{measure, measure};
}

std::optional<MeasureBlock> MainWindow::clipboardBlock() const {
    const QMimeData* data = clipboard()->mimeData();
    const QString type = QString::fromUtf8(kMeasureMimeType);
    if (data == nullptr || !data->hasFormat(type)) {
        return std::nullopt;
    }
    return decodeMeasureBlock(data->data(type).toStdString());
}

void MainWindow::putOnClipboard(const MeasureBlock& block) {
    auto data = std::make_unique<QMimeData>();
    const std::string bytes = encodeMeasureBlock(block);
    data->setData(QString::fromUtf8(kMeasureMimeType),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    data->setText(QString::fromStdString(jianpuText(block)));
    clipboard()->setMimeData(data.release());
    updatePasteActions();
}

// 粘贴 is there while the clipboard holds measures we can read, or text to
// write as typed jianpu.
void MainWindow::updatePasteActions() {
    const QMimeData* data = clipboard()->mimeData();
    const bool pasteable = clipboardBlock().has_value() || (data != nullptr && data->hasText() &&
                                                            !data->text().trimmed().isEmpty());
    for (const QString& name : {QStringLiteral("粘贴"), QStringLiteral("MainToolBar:粘贴")}) {
        if (QAction* paste = action(name)) {
            paste->setEnabled(pasteable);
        }
    }
}

void MainWindow::changeMeasures(const std::function<void(EditContext&)>& edit) {
    stopPlaybackForNewSong();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        edit(ctx);
    });
    clearSelection();
}

void MainWindow::copyCommand() {
    const std::optional<MeasureRange> range = commandRange();
    if (!range) {
        return;
    }
    const std::optional<MeasureBlock> block = copyMeasures(song_, *range);
    if (block) {
        putOnClipboard(*block);
    }
}

void MainWindow::cutCommand() {
    const std::optional<MeasureRange> range = commandRange();
    if (!range) {
        return;
    }
    std::optional<MeasureBlock> block;
    changeMeasures([&](EditContext& ctx) {
        block = copyMeasures(song_, *range);
        if (block) {
            deleteMeasures(ctx, *range);
        }
    });
    if (block) {
        putOnClipboard(*block);
    }
}

// In place of the selection, or before the edit cursor's measure.
void MainWindow::pasteCommand() {
    const std::optional<MeasureBlock> block = clipboardBlock();
    if (!block) {
        // Text is written as if typed in the entry bar, which shows it with the fault if any.
        const QMimeData* data = clipboard()->mimeData();
        if (data != nullptr && data->hasText()) {
            writeTypedText(data->text().simplified());
        }
        return;
    }
    const std::optional<MeasureRange> selected = selection_;
    const int before = cursorMeasure();
    changeMeasures([&](EditContext& ctx) {
        if (selected) {
            replaceMeasures(ctx, *selected, *block);
        } else {
            insertMeasures(ctx, before, *block);
        }
    });
}

void MainWindow::insertMeasureCommand() {
    const int before = cursorMeasure();
    changeMeasures([&](EditContext& ctx) { insertMeasures(ctx, before, emptyMeasures(song_, 1)); });
}

void MainWindow::deleteMeasuresCommand() {
    const std::optional<MeasureRange> range = commandRange();
    if (!range) {
        return;
    }
    changeMeasures([&](EditContext& ctx) { deleteMeasures(ctx, *range); });
}

// The first measure that opens at or after the next page of the playback
// view; playback goes on from there and the view shows it at its left edge.
void MainWindow::fastForwardCommand() {
    if (!live_->isPlaying() || !playView_->active()) {
        return;
    }
    const int nextPage = playView_->PageStart() + playView_->pageColumns();
    const std::vector<std::int16_t> bars = barColumns(song_);
    // The last bar opens no measure.
    const auto found = std::lower_bound(bars.begin(), bars.end() - 1, nextPage);
    if (found == bars.end() - 1) {
        return;
    }
    const std::int16_t target = *found;
    // The view stays up while playback seeks, so the scroll bar's moves draw nothing.
    const bool playing = live_->skipTo(target);
    playView_->EndPlayView();
    if (!playing) {
        MPaintAll();
        return;
    }
    HSCROLL->setValue(std::min<int>(target, HSCROLL->maximum()));
    MPaintAll();
    if (live_->isPlaying()) {
        playView_->BeginPlayView();
    }
    showEditCursor();
}

}  // namespace lumora::gui
