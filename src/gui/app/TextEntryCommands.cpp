// Typing instead of clicking: jianpu as text in the entry bar or from the
// clipboard, 保持时值 for the keys, and the tempo as a number.
#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <algorithm>
#include <functional>
#include <utility>

#include "editing/EditContext.h"
#include "editing/MeasureClipboard.h"
#include "editing/MeasureEdit.h"
#include "editing/TextEntry.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/editing/TextEntryBar.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/PlaybackView.h"
#include "gui/view/QtCanvas.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"
#include "playback/PlaybackState.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"

namespace lumora::gui {

namespace {

// Bounds of the tempo box in beats per minute; setRange keeps the box's value within them.
constexpr int kTempoMin = 60;
constexpr int kTempoMax = 200;

// Hands the events of one widget to a function first; true: handled.
class EventHook : public QObject {
  public:
    // The hook is made a child of the watched object, so Qt deletes it with that widget and the
    // pointer that new returns need not be kept.
    EventHook(QObject* watched, std::function<bool(QEvent*)> hook)
        : QObject(watched), hook_(std::move(hook)) {
        watched->installEventFilter(this);
    }

  protected:
    // Returning true swallows the event before the widget sees it; false lets it go on as usual.
    bool eventFilter(QObject*, QEvent* event) override { return hook_(event); }

  private:
    std::function<bool(QEvent*)> hook_;
};

}  // namespace

// The entry bar goes on a toolbar row of its own below the others. Its edited signal previews,
// writeRequested writes, and closed hands focus back to the score surface. The 编辑 menu must
// already exist under that object name before this runs.
void MainWindow::createTextEntry() {
    addToolBarBreak();
    textEntry = new TextEntryBar(this);
    addToolBar(textEntry);
    connect(textEntry, &TextEntryBar::edited, this, &MainWindow::previewTypedText);
    connect(textEntry, &TextEntryBar::writeRequested, this, &MainWindow::writeTypedText);
    connect(textEntry, &TextEntryBar::closed, this,
            [this] { EDITWINDOW->setFocus(Qt::OtherFocusReason); });

    auto* edit = menuBar()->findChild<QMenu*>(QStringLiteral("编辑"));
    edit->addSeparator();
    QAction* entry = edit->addAction(QStringLiteral("简谱输入栏"));
    entry->setObjectName(QStringLiteral("简谱输入栏"));
    // Ctrl+T reopens the bar with the text it already holds (see textEntryCommand).
    entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(entry, &QAction::triggered, this, &MainWindow::textEntryCommand);
    QAction* keep = edit->addAction(QStringLiteral("保持时值"));
    keep->setObjectName(QStringLiteral("保持时值"));
    keep->setCheckable(true);
    // The check mark starts from the edit state, and toggling it reaches editState_ only through
    // keepTimeValueCommand.
    keep->setChecked(editState_.KeepTimeValue);
    connect(keep, &QAction::toggled, this, &MainWindow::keepTimeValueCommand);

    // The box stays hidden until a click on SuDu_Text; openTempoBox then gives it the label's
    // geometry so it stands in the label's place while the tempo is typed.
    SuDu_Box = new QSpinBox(Tool_Time);
    SuDu_Box->setObjectName(QStringLiteral("SuDu_Box"));
    SuDu_Box->setRange(kTempoMin, kTempoMax);
    SuDu_Box->setSuffix(QStringLiteral(" 拍/分"));
    SuDu_Box->hide();
    SuDu_Text->setToolTip(QStringLiteral("单击输入速度"));
    SuDu_Text->setCursor(Qt::PointingHandCursor);
    // The click is consumed, so the label itself does nothing else with it.
    new EventHook(SuDu_Text, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress) {
            openTempoBox();
            return true;
        }
        return false;
    });
    // Enter and Return apply the number, Escape drops it; all three are consumed so neither the
    // spin box nor the window acts on them.
    new EventHook(SuDu_Box, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                closeTempoBox(key != Qt::Key_Escape);
                return true;
            }
        }
        // Closing hides the box and moves focus to the score, and the FocusOut that follows finds
        // the box hidden, so an Escape is never turned into an apply.
        if (event->type() == QEvent::FocusOut && SuDu_Box->isVisible()) {
            closeTempoBox(true);
        }
        return false;
    });
}

// Passing the line's own text keeps what was typed before rather than clearing it.
void MainWindow::textEntryCommand() {
    textEntry->open(textEntry->line->text());
}

void MainWindow::keepTimeValueCommand(bool on) {
    setKeepTimeValue(editState_, on);
}

namespace {

// Where typed text goes: the edit cursor's melody line (else the main
// melody), from the measure the cursor is in.
struct TextPlaceOnScreen {
    // Defaults only; placeAtCursor fills both fields from the cursor.
    int line = kMainMelodyLine;
    // An index into barColumns(song), found from an absolute column by textMeasureIndex.
    int index = 0;
};

TextPlaceOnScreen placeAtCursor(const Song& song, const EditState& state,
                                const ScrollPosition& scroll) {
    // The cursor column counts from the left edge of the view, so the horizontal scroll is added:
    // scrolled by 40 with the cursor on view column 3 gives song column 43.
    const int column = scroll.HScroll + state.CursorColumn;
    return {textLine(song, lineOfRow(state.CursorRow, scroll)), textMeasureIndex(song, column)};
}

}  // namespace

namespace {

constexpr int kPictureHeight = 44;  // pixels of the bar's picture of the written measures

// The line's row of the written measures, drawn from a copy of the song that
// has the text written in: the picture the score will show.
QImage writtenMeasures(const Song& written, const ViewLayout& layout, int line, int index,
                       int count) {
    // The picture runs from bars[index] to bars[index + count], so the entry after the last
    // written measure must exist; otherwise an empty image is returned.
    const std::vector<std::int16_t> bars = barColumns(written);
    if (index + count >= static_cast<int>(bars.size())) {
        return {};
    }
    ViewPort view;
    view.F = bars[static_cast<std::size_t>(index)];
    view.V = static_cast<std::int16_t>(line <= 1 ? 0 : line - 2);
    // The width of the measures in columns plus one: bars 10 and 26 give 17, and the canvas is
    // then 18 columns wide and three rows high.
    view.LastViewColumn =
        static_cast<std::int16_t>(bars[static_cast<std::size_t>(index + count)] - view.F + 1);
    view.LastViewRow = 2;
    const int row = line <= 1 ? line : 2;
    // Layout sizes are in twips; dividing by kTwipsPerPixel gives pixels for both the canvas and
    // the row that is cut out.
    const int columnPixels = layout.ColumnWidth / kTwipsPerPixel;
    const int rowPixels = layout.LineHeight / kTwipsPerPixel;
    QtCanvas canvas(QSize(columnPixels * (view.LastViewColumn + 1), rowPixels * 3));
    MPaintAll(written, layout, view, canvas);
    // Only the target row is kept, and scaledToHeight keeps its aspect ratio while bringing it to
    // kPictureHeight.
    const QImage measures =
        canvas.image().copy(0, row * rowPixels, canvas.image().width(), rowPixels);
    return measures.scaledToHeight(kPictureHeight, Qt::SmoothTransformation);
}

}  // namespace

// Runs on each edit. Blank text clears any fault and stops there. Otherwise the text is written
// into a copy of the song, with a playback state of its own and a local RecordingUiHost, so the
// real song and playback are not touched. The bar then gets the measure range, the writer's text
// and a picture, or the writer's error.
void MainWindow::previewTypedText(const QString& text) {
    if (text.trimmed().isEmpty()) {
        textEntry->showFault(QString());
        return;
    }
    // Written into a copy, so that the note writer's own refusals show here too.
    const ScrollPosition scroll = scrollPosition();
    const TextPlaceOnScreen at =
        live_->withSong([&] { return placeAtCursor(song_, editState_, scroll); });
    // Kept so followCursorInTextEntry can tell when the cursor has moved to another line or
    // measure.
    typedTextPlace_ = {at.line, at.index};
    // The copy is taken inside withSong, as the place lookup above is.
    Song trial = live_->withSong([&] { return song_; });
    PlaybackState trialPlayback;
    RecordingUiHost quiet;
    EditContext ctx{trial, trialPlayback, quiet};
    const TextPreview preview = writeJianpuText(ctx, at.line, at.index, text.toStdString());
    if (preview.ok()) {
        // First 3 and last 5 give three measures for the picture.
        const int count = preview.lastNumber - preview.firstNumber + 1;
        textEntry->showWrite(preview.firstNumber, preview.lastNumber,
                             QString::fromStdString(preview.text),
                             writtenMeasures(trial, layout_, at.line, at.index, count));
    } else {
        textEntry->showFault(QString::fromStdString(preview.error));
    }
}

// The preview is redone only when the bar is visible, no playback view is active and the cursor's
// line or measure has changed, so moves within one measure do nothing here.
void MainWindow::followCursorInTextEntry() {
    if (textEntry == nullptr || !textEntry->isVisible() || (playView_ && playView_->active())) {
        return;
    }
    const ScrollPosition scroll = scrollPosition();
    const TextPlaceOnScreen at =
        live_->withSong([&] { return placeAtCursor(song_, editState_, scroll); });
    if (typedTextPlace_ != std::pair{at.line, at.index}) {
        previewTypedText(textEntry->line->text());
    }
}

// The text is first checked with previewJianpuText against the song at the cursor's measure; only
// if that passes does playback stop and the text go into the real song inside changeSong. A fault
// at either step reopens the bar with the text, shows the error and returns false.
bool MainWindow::writeTypedText(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return false;
    }
    const ScrollPosition scroll = scrollPosition();
    const TextPlaceOnScreen at = placeAtCursor(song_, editState_, scroll);
    TextPreview written =
        live_->withSong([&] { return previewJianpuText(song_, at.index, text.toStdString()); });
    if (!written.ok()) {
        textEntry->open(text);
        textEntry->showFault(QString::fromStdString(written.error));
        return false;
    }
    stopPlaybackForNewSong();
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        written = writeJianpuText(ctx, at.line, at.index, text.toStdString());
    });
    if (!written.ok()) {
        textEntry->open(text);
        textEntry->showFault(QString::fromStdString(written.error));
        return false;
    }
    clearSelection();
    // The cursor goes on to the measure after the text, for the next phrase.
    const std::vector<std::int16_t> bars = barColumns(song_);
    // The index of the measure after those written: index 4 with measures 7 to 9 written gives 7.
    // The cursor lands one column after that measure's bar column, or at EndColumn when no such
    // measure exists.
    const auto next =
        static_cast<std::size_t>(at.index + written.lastNumber - written.firstNumber + 1);
    const int column = next < bars.size() ? bars[next] + 1 : song_.SongHeader.EndColumn;
    const int lastVisible = viewPort().LastViewColumn;
    // A column outside the view scrolls it so the column lands near the middle, clamped to the
    // bar's range: column 120 with 30 visible columns gives scroll 105. CursorColumn is then taken
    // relative to the new scroll value.
    if (column < HSCROLL->value() || column > HSCROLL->value() + lastVisible) {
        HSCROLL->setValue(
            std::clamp(column - lastVisible / 2, HSCROLL->minimum(), HSCROLL->maximum()));
    }
    editState_.CursorColumn = static_cast<std::int16_t>(column - HSCROLL->value());
    showEditCursor();
    // Cleared only when the line still holds the text just written, so text changed since the
    // request stays.
    if (textEntry->isVisible() && textEntry->line->text() == text) {
        textEntry->line->clear();
    }
    return true;
}

// The current tempo is shown selected and focused, so typing replaces it at once.
void MainWindow::openTempoBox() {
    SuDu_Box->setValue(song_.SongHeader.Tempo);
    SuDu_Box->setGeometry(SuDu_Text->geometry());
    SuDu_Box->show();
    SuDu_Box->raise();
    SuDu_Box->setFocus(Qt::MouseFocusReason);
    SuDu_Box->selectAll();
}

void MainWindow::closeTempoBox(bool apply) {
    if (!SuDu_Box->isVisible()) {
        return;
    }
    // Commits digits typed but not yet taken into value(), as when focus leaves without Enter.
    SuDu_Box->interpretText();
    const int tempo = SuDu_Box->value();
    SuDu_Box->hide();
    // The slider's own path: the tempo plays at once and is one step.
    if (apply && tempo != SUDU_SLIDE->value()) {
        SUDU_SLIDE->setValue(tempo);
    }
    // Focus returns to the score whether or not the tempo was applied.
    EDITWINDOW->setFocus(Qt::OtherFocusReason);
}

}  // namespace lumora::gui
