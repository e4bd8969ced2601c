#pragma once

#include <QMainWindow>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "editing/ApplyTool.h"
#include "editing/EditCursor.h"
#include "editing/LyricsLine.h"
#include "editing/MarkCommands.h"
#include "editing/MeasureEdit.h"
#include "editing/SongHistory.h"
#include "editing/ToolState.h"
#include "gui/app/WindowServices.h"
#include "harmony/Accompaniment.h"
#include "model/Song.h"
#include "playback/MidiOut.h"
#include "playback/PlaybackState.h"
#include "view/Renderer.h"
#include "view/ViewLayout.h"

class QAction;
class QLabel;
class QMenuBar;
class QWheelEvent;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QToolBar;

namespace lumora {
class LivePlayback;
class QtCanvas;
class AboutWindow;
class HeshengSelect;
class NewGequ;
class PickupDialog;
class LyricsFlowDialog;
class Select_DaJi_jiezou;
class select_yueqi_form;
class tongdaoSelect;
class Select_Diao;
class music_info_form;
}  // namespace lumora

namespace lumora::gui {

class DrawingSurface;
class GuideWindow;
class GuiUiHost;
class LyricEditBox;
class NoteToolBars;
class PlaybackView;
class PropertyGridEditors;
class PropertyGrid;
class ScoreArea;
class TextEntryBar;
class WavExportJob;
struct NoteEntry;
struct NoteTargets;

// mainform: the one main window. It owns the open song, its playback and the
// off-screen picture of the score, and routes every command to the core.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // services and out default to the desktop's own (message boxes, file
    // dialogs, browser) and the MIDI output named by LUMORA_MIDI_OUT.
    explicit MainWindow(std::unique_ptr<WindowServices> services = {},
                        std::unique_ptr<MidiOut> out = {});
    ~MainWindow() override;

    // The one full redraw of the score.
    void MPaintAll();
    // Opens a song file as "打开" does, without the dialog.
    bool openSongFile(const QString& path);
    // Imports a MusicXML or MIDI file as the 导入 entries do, without the dialog
    // and without asking about the song it replaces.
    bool importFile(const QString& path);
    // Whether a dropped file's name is one the window imports.
    static bool isImportable(const QString& path);

    // The edit cursor and the current tool.
    EditState& editState() { return editState_; }
    // A click (or the space bar) at the edit cursor: ApplyTool.
    void applyToolAtCursor();
    // A key pressed on the drawing surface.
    void pressEditKey(EditKey key);
    // UpdateToolCursor: the pointer shows the current tool.
    void UpdateToolCursor();
    // The lyric box over one measure; closing it writes its words back.
    void openLyricBox(const LyricBox& box);
    void closeLyricBox();
    NoteToolBars& noteToolBars() { return *noteToolBars_; }

    // The selected measures, if any.
    std::optional<MeasureRange> selection() const { return selection_; }

    // What a right click on the bar line at an absolute column offers: the
    // marks of a bar line, each for the measure it belongs to; none when no
    // bar line of the main melody stands there.
    std::unique_ptr<QMenu> barLineMenu(int column);

    // Whether a WAV export is still rendering.
    bool wavExportRunning() const { return wavExport_ != nullptr; }

    // Whether the song differs from what was last saved, opened or created.
    bool isModified() const;

    Song& song() { return song_; }
    PlaybackState& playback() { return playback_; }
    // The layout values in force, at the zoom level.
    const ViewLayout& layout() const { return layout_; }
    // The zoom level of the score, in percent (kZoomLevels).
    int zoom() const { return layout_.Zoom; }
    // Draws the score at a level; values that are no level are ignored.
    void setZoom(int percent);
    WindowServices& services() { return *services_; }
    QAction* action(const QString& objectName) const;
    // The composed score as the surface shows it.
    const QImage& scorePicture() const;

    // Controls by the names the program gives them.
    QToolBar* MainToolBar = nullptr;
    QToolBar* Tool = nullptr;
    QToolBar* Tool_dian = nullptr;
    QToolBar* Tool_Time = nullptr;
    QLineEdit* GeQuMingCheng = nullptr;
    QPushButton* Diao_button = nullptr;
    QLineEdit* JiePai = nullptr;
    QLineEdit* SuDu_Text = nullptr;
    QSlider* SUDU_SLIDE = nullptr;
    PropertyGrid* grid = nullptr;
    DrawingSurface* EDITWINDOW = nullptr;
    QScrollBar* HSCROLL = nullptr;
    QScrollBar* VSCROLL = nullptr;
    NewGequ* newGequ = nullptr;
    PickupDialog* pickupDialog = nullptr;
    LyricsFlowDialog* lyricsFlowDialog = nullptr;
    Select_Diao* selectDiao = nullptr;
    music_info_form* musicInfo = nullptr;
    LyricEditBox* GeCiEdit = nullptr;
    HeshengSelect* heshengSelect = nullptr;
    Select_DaJi_jiezou* drumDialog = nullptr;
    select_yueqi_form* instrumentDialog = nullptr;
    tongdaoSelect* channelDialog = nullptr;
    PropertyGridEditors* gridEditors = nullptr;
    // Jianpu typed as text, and the tempo typed as a number.
    TextEntryBar* textEntry = nullptr;
    QSpinBox* SuDu_Box = nullptr;

  public slots:
    // 文件
    void newSongCommand();
    void openCommand();
    void importMusicXmlCommand();
    void importMidiCommand();
    bool saveCommand();
    bool saveAsCommand();
    void showSaveWarnings(const std::vector<std::string>& warnings);
    void exportMidiCommand();
    void exportWavCommand();
    void exportPdfCommand();
    void exportMusicXmlCommand();
    void printCommand();
    // 歌曲信息...: the title, subtitle and credits.
    void songInfoCommand();
    // 功能
    void autoChordsCommand();
    void autoDrumsCommand();
    void autoBassCommand();
    void playCommand();
    void menuStopCommand();
    void menuPauseCommand();
    void toolbarStopCommand();
    void toolbarPauseCommand();
    // 帮助 and 网站
    void helpCommand();
    // A page of the user guide, by its anchor.
    void openGuide(const QString& anchor);
    // In the desktop's browser, or in the program's own guide window when none opens it.
    void showGuidePage(const QUrl& page);
    GuideWindow* guideWindow() const { return guide_; }
    void websiteCommand();
    void aboutCommand();
    // The key button.
    void keyButtonCommand();
    // 编辑
    void undoCommand();
    void redoCommand();
    // Whole measures: the selection, or the edit cursor's measure.
    void cutCommand();
    void copyCommand();
    void pasteCommand();
    void insertMeasureCommand();
    // 简谱输入栏: the text entry bar at the edit cursor.
    void textEntryCommand();
    // 保持时值
    void keepTimeValueCommand(bool on);
    // The tempo label: a number box over it.
    void openTempoBox();
    void deleteMeasuresCommand();
    // 记号: toggles the entry's mark on the selection or the cursor's measure.
    void markCommand(MarkEntry entry);
    // 弱起小节...: the pickup of the song.
    void pickupCommand();
    // 输入歌词...: a verse flowed onto the notes from the edit cursor's column.
    void lyricsFlowCommand();
    // The toolbar's 快进: the next page of the playback view.
    void fastForwardCommand();
    // 视图
    void zoomInCommand();
    void zoomOutCommand();
    void actualSizeCommand();

    // Queued from the playback thread.
    void onColumnReached();
    void onPlaybackStopped();

  signals:
    void zoomChanged(int percent);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class GuiUiHost;

    void createMenus();
    void createMarkMenu(QMenuBar* bar);
    // The 记号 entries checked as the measures they act on are marked.
    void updateMarkMenu();
    void toggleMarkOn(MeasureRange range, MarkEntry entry);
    // 记号's entries for notes (NoteMarkMenu.cpp): each toggles what it writes
    // on the note at the edit cursor or the selected notes, one step each.
    void createNoteMarkEntries(QMenu* menu);
    void updateNoteMarkEntries();
    void noteMarkCommand(const NoteEntry& entry);
    void createGraceNotesEntry(QMenu* menu);
    void graceNotesCommand();
    NoteTargets noteTargets() const;
    // The first and last note of a slur over the targets, or the refusal.
    std::optional<std::pair<int, int>> slurRun(const NoteTargets& targets,
                                               const char*& refusal) const;
    // 视图: the zoom levels of the score.
    void createViewMenu(QMenuBar* bar);
    // Ctrl with the wheel over the score: one level per notch.
    void zoomByWheel(const QWheelEvent& event);
    // After a change of level: the edit cursor's cell is scrolled back into view.
    void keepEditCursorInView();
    // The off-screen pictures and the pointer follow the screen's pixel ratio.
    void watchScreen();
    // 配器风格: one entry per arrangement style, checked once applied.
    void createStyleMenu(QMenuBar* bar);
    void applyStyleCommand(int style);
    void showAppliedStyle(int style);
    void createMainToolBar();
    void createNoteToolBars();
    void createScoreArea();
    void createDialogs();
    void createTextEntry();
    // Typed jianpu at the edit cursor: what it would write, and the write as
    // one step. False, with the fault in the bar, when nothing was written.
    void previewTypedText(const QString& text);
    bool writeTypedText(const QString& text);
    // What typed text would write depends on the cursor's line and measure.
    void followCursorInTextEntry();
    void closeTempoBox(bool apply);
    void layoutControls();

    void showSongHeader();
    void fillTrackGrid();
    // The edit cursor: cursor keys, its frame on the surface, the wheel and
    // the page keys.
    void moveEditCursor(CursorMove move);
    void showEditCursor();
    void scrollByWheel(const QWheelEvent& event);
    void scrollPage(int direction);
    // The status bar and the caption's mark of a changed song.
    void createStatusBar();
    void updateStatusBar();
    void refreshStatusBar();
    void updateCaption();
    void onHScroll(int value);
    void onVScroll(int value);
    void onTempoSlider(int value);
    void markSaved();
    // Asks about unsaved changes; false when the command must not go on.
    bool maySetSongAside();
    // Runs a command that changes the song while no playback tick runs; the
    // message boxes and the redraw it asks for come after the lock is released.
    // recordStep false: the command is one move of a gesture that is recorded
    // as one step when it ends (a slider drag, typing in the name box).
    void changeSong(const std::function<void()>& command, bool recordStep = true);
    // Records what changed since the last step, if anything.
    void recordHistory();
    bool deferWhileCommandRuns(void (MainWindow::*work)());
    void resetHistory();
    void updateHistoryActions();
    void restoreFromHistory(bool undo);
    // The view state kept with each step: the title box and the scroll maximum.
    std::string historyText() const;
    void applyHistoryText(const std::string& text);
    void stopPlaybackForNewSong();
    // Selecting measures. Columns are absolute.
    int measureOfColumn(int column) const;
    int cursorMeasure() const;
    void selectMeasures(int anchor, int to);
    void clearSelection();
    void showSelectionBand();
    std::optional<MeasureRange> commandRange() const;
    // The block on the clipboard, if there is one we can read.
    std::optional<MeasureBlock> clipboardBlock() const;
    void putOnClipboard(const MeasureBlock& block);
    void updatePasteActions();
    // A command that replaces measures: stops playback, runs, and forgets the selection.
    void changeMeasures(const std::function<void(EditContext&)>& edit);
    // Ends the playback view and draws the score at the scroll bar's value.
    void endPlayView();
    std::unique_ptr<Song> songForSheets();

    std::unique_ptr<WindowServices> services_;
    std::unique_ptr<GuiUiHost> ui_;
    std::unique_ptr<MidiOut> out_;
    Song song_;
    PlaybackState playback_;
    MelodyTally tally_;
    EditState editState_;
    // The layout values measured at 100 %, and those in force at the zoom level.
    ViewLayout baseLayout_;
    ViewLayout layout_;
    std::unique_ptr<LivePlayback> live_;
    // The dialogs that sound through out_ go before it.
    std::unique_ptr<HeshengSelect> heshengOwner_;
    std::unique_ptr<select_yueqi_form> instrumentOwner_;
    std::unique_ptr<QtCanvas> tp1_;
    ScoreArea* scoreArea_ = nullptr;
    std::vector<std::uint8_t> savedImage_;
    SongHistory history_;
    std::int16_t PageStart = 0;
    bool shownOnce_ = false;
    bool commandRunning_ = false;
    NoteToolBars* noteToolBars_ = nullptr;
    std::optional<LyricBox> lyricBox_;
    // A press armed for the release that applies the tool, and its cell.
    bool clickArmed_ = false;
    QPoint lastPressCell_{-1, -1};
    QPoint previousPressCell_{-1, -1};
    int wheelRemainder_ = 0;
    int zoomWheelRemainder_ = 0;
    std::optional<MeasureRange> selection_;
    int selectionAnchor_ = 0;  // the measure a Shift+click or Shift+arrow extends from
    int pressMeasure_ = 0;     // the measure a drag with the left button started in
    int appliedStyle_ = -1;    // the 配器风格 entry last applied to this song
    // The caption as the song gives it, before the mark of a change.
    QString caption_;
    QLabel* statusPlace_ = nullptr;
    QLabel* statusTool_ = nullptr;
    QLabel* statusPlayback_ = nullptr;
    QLabel* statusSound_ = nullptr;
    bool statusQueued_ = false;
    ScrollPosition scrollPosition() const;
    // What a paint of the surface covers now.
    ViewPort viewPort() const;
    std::unique_ptr<PlaybackView> playView_;
    AboutWindow* about_ = nullptr;
    GuideWindow* guide_ = nullptr;
    WavExportJob* wavExport_ = nullptr;           // a child of the window, while it runs
    std::pair<int, int> typedTextPlace_{-1, -1};  // line and measure the entry bar shows
};

}  // namespace lumora::gui
