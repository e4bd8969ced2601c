#include "gui/app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "editing/EditContext.h"
#include "files/SongFile.h"
#include "gui/app/GbkText.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/LyricsFlowDialog.h"
#include "gui/app/MusicInfoForm.h"
#include "gui/app/NewGequ.h"
#include "gui/app/PickupDialog.h"
#include "gui/app/ScoreArea.h"
#include "gui/editing/LyricEditBox.h"
#include "gui/editing/NoteToolBars.h"
#include "gui/harmony/HeshengSelect.h"
#include "gui/harmony/SelectDiao.h"
#include "gui/rhythm/SelectDaJiJiezou.h"
#include "gui/view/ChannelDialog.h"
#include "gui/view/DrawingSurface.h"
#include "gui/view/InstrumentDialog.h"
#include "gui/view/PlaybackView.h"
#include "gui/view/PropertyGrid.h"
#include "gui/view/PropertyGridEditors.h"
#include "gui/view/QtCanvas.h"
#include "gui/view/ScoreFont.h"
#include "model/SongLifecycle.h"
#include "playback/LivePlayback.h"
#include "playback/MidiOut.h"
#include "playback/MidiOutFactory.h"
#include "view/Renderer.h"
#include "view/ViewGeometry.h"

namespace lumora::gui {

namespace {

constexpr double kHeaderFontPoints = 12.0;
constexpr int kTempoMin = 60;
constexpr int kTempoMax = 200;
constexpr int kTempoPageStep = 5;
constexpr int kHScrollMaxAtStart = 10000;
constexpr int kHScrollPageStep = 20;
constexpr int kVScrollMax = 16;
constexpr int kVScrollPageStep = 3;
// Twips between the grid's left edge and the window, and between the
// vertical scroll bar and the window's right edge.
constexpr int kGridLeftTwips = 30;
constexpr int kScrollBarGapTwips = 100;
constexpr int kMinimumWindowWidth = 800;
constexpr int kMinimumWindowHeight = 560;

int twipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

// PlayColumn with the measure of the play order it belongs to; past the
// order's end, the place after its last measure.
PlaybackView::PlayPlace playPlaceOf(const PlaybackState& p) {
    PlaybackView::PlayPlace place{.column = p.PlayColumn};
    const PlayPlan& plan = p.Plan;
    if (!plan.active || plan.order.empty()) {
        return place;
    }
    place.orderPos = p.PlayOrderPos;
    const bool ended = p.PlayOrderPos >= plan.size();
    const auto pos = static_cast<std::size_t>(std::clamp(p.PlayOrderPos, 0, plan.size() - 1));
    const auto measure = static_cast<std::size_t>(plan.order[pos]);
    place.measure = ended ? plan.order[pos] + 1 : plan.order[pos];
    place.measureStart = ended ? plan.closeBar[measure] : plan.openBar[measure];
    return place;
}

std::unique_ptr<MidiOut> defaultMidiOut() {
    const QByteArray name = qgetenv("LUMORA_MIDI_OUT");
    std::unique_ptr<MidiOut> out = makeMidiOut(name.toStdString());
    return out ? std::move(out) : makeMidiOut("");
}

}  // namespace

MainWindow::MainWindow(std::unique_ptr<WindowServices> services, std::unique_ptr<MidiOut> out)
    : services_(services ? std::move(services) : std::make_unique<QtWindowServices>(this)),
      ui_(std::make_unique<GuiUiHost>(*this)),
      out_(out ? std::move(out) : defaultMidiOut()) {
    setObjectName(QStringLiteral("mainform"));
    // The score's layout values come from the score font; the controls keep
    // the desktop's own font.
    baseLayout_ = measureViewLayout();
    layout_ = baseLayout_;
    tp1_ = std::make_unique<QtCanvas>(QSize(1, 1));
    live_ = std::make_unique<LivePlayback>(song_, playback_, *out_, *ui_);

    createMenus();
    createMainToolBar();
    createNoteToolBars();
    createScoreArea();
    createDialogs();
    createTextEntry();
    createStatusBar();
    // The toolbars and one page of the score stay usable.
    setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);

    // Load: accept dropped files, then the song that every start-up creates.
    setAcceptDrops(true);
    InitSong(song_, *ui_);
    markSaved();
    resetHistory();
}

MainWindow::~MainWindow() {
    // Closing the widgets moves the focus, and focus-outs run commands; let
    // them run now, while every part of the window is there, then silence the
    // children for the rest of the teardown.
    hide();
    EDITWINDOW->removeEventFilter(this);
    for (QObject* child : findChildren<QObject*>()) {
        child->blockSignals(true);
    }
    // The tick must be gone before the song it plays and the view it posts to.
    live_.reset();
    playView_.reset();
}

QAction* MainWindow::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

const QImage& MainWindow::scorePicture() const {
    return EDITWINDOW->keptPicture();
}

void MainWindow::createNoteToolBars() {
    const QFont headerFont = scoreFont(kHeaderFontPoints);
    addToolBarBreak();
    Tool = addToolBar(QStringLiteral("Tool"));
    Tool->setObjectName(QStringLiteral("Tool"));
    addToolBarBreak();
    Tool_dian = addToolBar(QStringLiteral("Tool_dian"));
    Tool_dian->setObjectName(QStringLiteral("Tool_dian"));
    addToolBarBreak();
    Tool_Time = addToolBar(QStringLiteral("Tool_Time"));
    Tool_Time->setObjectName(QStringLiteral("Tool_Time"));
    for (QToolBar* bar : {Tool, Tool_dian, Tool_Time}) {
        bar->setMovable(false);
    }
    noteToolBars_ = new NoteToolBars(editState_, *Tool, *Tool_dian, *Tool_Time, this);
    connect(noteToolBars_, &NoteToolBars::toolChanged, this, &MainWindow::UpdateToolCursor);

    GeQuMingCheng = new QLineEdit(QStringLiteral("歌曲标题"), Tool_dian);
    GeQuMingCheng->setObjectName(QStringLiteral("GeQuMingCheng"));
    GeQuMingCheng->setFrame(false);
    GeQuMingCheng->setAlignment(Qt::AlignCenter);
    GeQuMingCheng->setFont(headerFont);
    GeQuMingCheng->setMinimumWidth(240);
    GeQuMingCheng->setMaximumWidth(480);
    acceptOnlyGbk(GeQuMingCheng);
    connect(GeQuMingCheng, &QLineEdit::editingFinished, this, &MainWindow::recordHistory);
    connect(GeQuMingCheng, &QLineEdit::textChanged, this, [this] {
        if (live_) {
            updateCaption();
        }
    });
    Tool_dian->addWidget(GeQuMingCheng);

    Diao_button = new QPushButton(QStringLiteral("1=C"), Tool_Time);
    Diao_button->setObjectName(QStringLiteral("Diao_button"));
    Diao_button->setFont(headerFont);
    connect(Diao_button, &QPushButton::clicked, this, &MainWindow::keyButtonCommand);
    Tool_Time->addWidget(Diao_button);

    JiePai = new QLineEdit(QStringLiteral("4/4"), Tool_Time);
    JiePai->setObjectName(QStringLiteral("JiePai"));
    JiePai->setFrame(false);
    JiePai->setReadOnly(true);
    JiePai->setFont(headerFont);
    JiePai->setMaximumWidth(48);
    Tool_Time->addWidget(JiePai);

    SuDu_Text = new QLineEdit(QStringLiteral("100"), Tool_Time);
    SuDu_Text->setObjectName(QStringLiteral("SuDu_Text"));
    SuDu_Text->setFrame(false);
    SuDu_Text->setReadOnly(true);
    SuDu_Text->setFont(headerFont);
    SuDu_Text->setMaximumWidth(120);
    Tool_Time->addWidget(SuDu_Text);

    SUDU_SLIDE = new QSlider(Qt::Horizontal, Tool_Time);
    SUDU_SLIDE->setObjectName(QStringLiteral("SUDU_SLIDE"));
    SUDU_SLIDE->setRange(kTempoMin, kTempoMax);
    SUDU_SLIDE->setSingleStep(1);
    SUDU_SLIDE->setPageStep(kTempoPageStep);
    SUDU_SLIDE->setMaximumWidth(200);
    connect(SUDU_SLIDE, &QSlider::valueChanged, this, &MainWindow::onTempoSlider);
    // One step per release of the thumb.
    connect(SUDU_SLIDE, &QSlider::sliderReleased, this, &MainWindow::recordHistory);
    Tool_Time->addWidget(SUDU_SLIDE);
}

// The dialogs are made once and hidden after each use.
void MainWindow::createDialogs() {
    selectDiao = new Select_Diao(this);
    newGequ = new NewGequ(*selectDiao, this);
    pickupDialog = new PickupDialog(this);
    lyricsFlowDialog = new LyricsFlowDialog(this);
    musicInfo = new music_info_form(this);
    const auto isPlaying = [this] { return live_->isPlaying(); };
    heshengOwner_ = std::make_unique<HeshengSelect>(
        *out_, isPlaying, [this] { openGuide(QStringLiteral("custom-chords")); }, this);
    heshengSelect = heshengOwner_.get();
    drumDialog =
        new Select_DaJi_jiezou([this] { openGuide(QStringLiteral("custom-drums")); }, this);
    instrumentOwner_ = std::make_unique<select_yueqi_form>(*out_, isPlaying, this);
    instrumentDialog = instrumentOwner_.get();
    channelDialog = new tongdaoSelect(this);

    PropertyGridEditors::Hooks hooks;
    hooks.song = [this]() -> const Song& { return song_; };
    hooks.changeSong = [this](const std::function<void(EditContext&)>& edit) {
        // A volume drag and the typing of a name are one step each, recorded
        // when the gesture ends.
        const bool gesture =
            gridEditors->Slider->isSliderDown() || gridEditors->name_text->hasFocus();
        changeSong(
            [&] {
                EditContext ctx{song_, playback_, *ui_};
                edit(ctx);
            },
            !gesture);
    };
    hooks.instrumentDialog = instrumentDialog;
    hooks.channelDialog = channelDialog;
    gridEditors = new PropertyGridEditors(*grid, scoreArea_, hooks);
    connect(gridEditors->Slider, &QSlider::sliderReleased, this, &MainWindow::recordHistory);
    connect(gridEditors->name_text, &QLineEdit::editingFinished, this, &MainWindow::recordHistory);
}

void MainWindow::createScoreArea() {
    scoreArea_ = new ScoreArea(this);
    setCentralWidget(scoreArea_);
    grid = new PropertyGrid(twipsToPixels(layout_.LineHeight / 2), scoreArea_);
    EDITWINDOW = new DrawingSurface(scoreArea_);
    EDITWINDOW->installEventFilter(this);
    GeCiEdit = new LyricEditBox(EDITWINDOW);
    connect(GeCiEdit, &LyricEditBox::focusLost, this, &MainWindow::closeLyricBox);
    HSCROLL = new QScrollBar(Qt::Horizontal, scoreArea_);
    HSCROLL->setObjectName(QStringLiteral("HSCROLL"));
    HSCROLL->setRange(0, kHScrollMaxAtStart);
    HSCROLL->setPageStep(kHScrollPageStep);
    HSCROLL->setSingleStep(1);
    VSCROLL = new QScrollBar(Qt::Vertical, scoreArea_);
    VSCROLL->setObjectName(QStringLiteral("VSCROLL"));
    VSCROLL->setRange(0, kVScrollMax);
    VSCROLL->setPageStep(kVScrollPageStep);
    VSCROLL->setSingleStep(1);
    grid->setTopRow(PropertyGrid::kFixedGridRows);
    connect(HSCROLL, &QScrollBar::valueChanged, this, &MainWindow::onHScroll);
    connect(VSCROLL, &QScrollBar::valueChanged, this, &MainWindow::onVScroll);
    connect(grid, &PropertyGrid::wheelScrolled, this,
            [this](int steps) { VSCROLL->setValue(VSCROLL->value() + steps); });
    scoreArea_->onResize = [this] { layoutControls(); };
    playView_ = std::make_unique<PlaybackView>(
        *EDITWINDOW, *HSCROLL, song_, layout_,
        PlaybackView::Hooks{
            .scorePicture = [this]() -> const QImage& { return tp1_->image(); },
            .viewPort = [this] { return viewPort(); },
            .playColumn = [this] { return live_->withSong([&] { return playback_.PlayColumn; }); },
            .playPlace = [this] { return live_->withSong([&] { return playPlaceOf(playback_); }); },
        });
}

// Places the grid, the surface and the scroll bars for the area's size. The
// surface keeps its picture until the next paint.
void MainWindow::layoutControls() {
    const int w = scoreArea_->width();
    const int h = scoreArea_->height();
    const int gridLeft = twipsToPixels(kGridLeftTwips);
    const int gap = twipsToPixels(kScrollBarGapTwips);
    const int headerHeight = grid->headerHeight();

    grid->move(gridLeft, 0);
    layout_.ViewTop =
        static_cast<std::int16_t>((grid->y() + grid->frameWidth() + headerHeight) * kTwipsPerPixel);
    int viewLeft = gridLeft + grid->frameWidth();
    for (int c = 0; c < grid->columnCount(); ++c) {
        viewLeft += grid->columnWidth(c);
    }
    layout_.ViewLeft = static_cast<std::int16_t>(viewLeft * kTwipsPerPixel);

    const int vsWidth = VSCROLL->sizeHint().width();
    const int hsHeight = HSCROLL->sizeHint().height();
    HSCROLL->setGeometry(0, h - hsHeight, std::max(0, w - vsWidth - gap), hsHeight);
    const int gridHeight = std::max(0, HSCROLL->y() - grid->y());
    grid->resize(std::max(0, w - gridLeft), gridHeight);
    VSCROLL->setGeometry(w - vsWidth - gap, grid->y(), vsWidth, gridHeight);
    const int surfaceTop = layout_.ViewTop / kTwipsPerPixel;
    EDITWINDOW->setGeometry(viewLeft, surfaceTop, std::max(0, VSCROLL->x() - viewLeft),
                            std::max(0, grid->y() + gridHeight - surfaceTop - grid->frameWidth()));
    EDITWINDOW->raise();
    // A resize keeps the picture as it was; only a surface that has grown past
    // it (maximising, a window manager's late resize) gets a paint to fill it.
    const QSize kept = EDITWINDOW->keptSize();
    if (shownOnce_ &&
        (EDITWINDOW->width() > kept.width() || EDITWINDOW->height() > kept.height())) {
        QMetaObject::invokeMethod(this, &MainWindow::MPaintAll, Qt::QueuedConnection);
    }
}

ViewPort MainWindow::viewPort() const {
    const int roomWidth =
        (scoreArea_->width() - VSCROLL->width()) * kTwipsPerPixel - layout_.ViewLeft;
    const int roomHeight =
        (scoreArea_->height() - HSCROLL->height()) * kTwipsPerPixel - layout_.ViewTop;
    ViewPort view;
    view.F = static_cast<std::int16_t>(HSCROLL->value());
    view.V = static_cast<std::int16_t>(VSCROLL->value());
    view.LastViewColumn = LastViewColumn(roomWidth, layout_.ColumnWidth);
    view.LastViewRow = LastViewRow(roomHeight, layout_.LineHeight);
    return view;
}

void MainWindow::MPaintAll() {
    if (EDITWINDOW->width() <= 0 || EDITWINDOW->height() <= 0) {
        return;
    }
    // The off-screen picture follows the surface's size and the pixel ratio of its screen.
    const qreal ratio = EDITWINDOW->devicePixelRatioF();
    if (tp1_->size() != EDITWINDOW->size() || tp1_->devicePixelRatio() != ratio) {
        tp1_->resize(EDITWINDOW->size(), ratio);
    }
    const ViewPort view = viewPort();
    lumora::MPaintAll(song_, layout_, view, *tp1_);
    EDITWINDOW->showPicture(tp1_->image());
    showEditCursor();
}

void MainWindow::showSongHeader() {
    const SongHeaderView header = ShowSongHeader(song_);
    GeQuMingCheng->setText(QString::fromStdString(header.titleBox));
    Diao_button->setText(QString::fromStdString(header.keyButton));
    {
        // Showing the header does not change the song's tempo, even when the
        // stored tempo lies outside the slider's range.
        const QSignalBlocker blocker(SUDU_SLIDE);
        SUDU_SLIDE->setValue(header.tempoSlider);
    }
    SuDu_Text->setText(QString::fromStdString(header.tempoText));
    JiePai->setText(QString::fromStdString(header.timeSignature));
}

// An editor left open over the grid would show a value the line no longer has.
void MainWindow::fillTrackGrid() {
    if (gridEditors) {
        gridEditors->hideEditors();
    }
    grid->fill(FillTrackGrid(song_));
}

void MainWindow::onHScroll(int value) {
    PageStart = static_cast<std::int16_t>(value);
    // During playback the page turns move the scroll bar and draw the surface.
    // A command that scrolls (opening a file) gets its one redraw when it ends.
    if (!playView_->active()) {
        ui_->redraw();
    }
}

void MainWindow::onVScroll(int value) {
    grid->setTopRow(value * 2 + PropertyGrid::kFixedGridRows);
    ui_->redraw();
}

void MainWindow::onTempoSlider(int value) {
    live_->setTempo(static_cast<std::int16_t>(value));
    SuDu_Text->setText(QString::fromStdString(ShowSongHeader(song_).tempoText));
    if (!SUDU_SLIDE->isSliderDown()) {
        recordHistory();  // a key or a click on the groove: one step each
    }
}

void MainWindow::markSaved() {
    savedImage_ = encodeSongFile(song_, GeQuMingCheng->text().toStdString()).bytes;
    updateCaption();
}

bool MainWindow::isModified() const {
    const EncodedSong now = encodeSongFile(song_, GeQuMingCheng->text().toStdString());
    return !now.error.empty() || now.bytes != savedImage_;
}

void MainWindow::changeSong(const std::function<void()>& command, bool recordStep) {
    if (!live_) {
        return;  // the window is going: focus-outs while its widgets close change nothing
    }
    ui_->beginDeferring();
    commandRunning_ = true;
    live_->withSong([&] {
        command();
        if (recordStep) {
            history_.record(song_, historyText());
        }
    });
    commandRunning_ = false;
    ui_->endDeferring();
    updateHistoryActions();
    updateCaption();
    updateStatusBar();
}

// A focus change inside a running command (a box opened by it) must not take
// the song's lock again; the work waits for the command to end.
bool MainWindow::deferWhileCommandRuns(void (MainWindow::*work)()) {
    if (!commandRunning_) {
        return false;
    }
    QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!maySetSongAside()) {
        event->ignore();
        return;
    }
    live_->StopSong();
    playView_->EndPlayView();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

// A dropped MusicXML or MIDI file is imported; any other dropped path is
// shown, in full, and nothing is opened.
void MainWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile() &&
        isImportable(urls.front().toLocalFile())) {
        event->acceptProposedAction();
        if (maySetSongAside()) {
            importFile(urls.front().toLocalFile());
        }
        return;
    }
    for (const QUrl& url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        services_->showMessage(path, QString::fromUtf8(kAppTitle));
    }
    event->acceptProposedAction();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        watchScreen();
        layoutControls();
        MPaintAll();
        // Keys go to the score, where the editor takes them.
        EDITWINDOW->setFocus();
    }
}

// Message 2000: acted on only while the playback view is up.
void MainWindow::onColumnReached() {
    if (playView_) {
        playView_->WriteLine();
    }
}

// The end of the song, from the playback thread. A stop posted by a run that
// a new start replaced finds playback running again and leaves it alone.
// A song played to its end goes back to its start, opening bar and all: the
// last page is no place to begin reading or writing again. A stop or pause by
// the user has ended the playback view already and keeps the page it shows.
void MainWindow::onPlaybackStopped() {
    if (live_ && playView_ && !live_->isPlaying()) {
        if (playView_->active()) {
            HSCROLL->setValue(HSCROLL->minimum());
        }
        endPlayView();
    }
}

}  // namespace lumora::gui
