// The commands of the 文件 menu and their dialogs.
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringList>

#include "editing/EditContext.h"
#include "editing/MarkCommands.h"
#include "files/MidiExport.h"
#include "files/SongFileIO.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NewGequ.h"
#include "gui/app/WindowServices.h"
#include "gui/view/PlaybackView.h"
#include "model/SongLifecycle.h"
#include "playback/LivePlayback.h"
#include "playback/NullOut.h"

namespace lumora::gui {

namespace {

// The file dialogs show .MUS files whatever the case of their extension.
constexpr char kSongFilter[] = "简谱音乐文件 (*.Mus *.MUS *.mus)";
constexpr char kSaveSongTitle[] = "将歌曲存为...";
constexpr char kOpenSongTitle[] = "打开简谱音乐文件";
constexpr char kMidiFilter[] = "MIDI文件 (*.mid)";
constexpr char kSaveMidiTitle[] = "将歌曲存为MIDI文件";

}  // namespace

bool MainWindow::maySetSongAside() {
    if (!isModified()) {
        return true;
    }
    switch (services_->askSaveChanges()) {
        case SaveChangesAnswer::Save:
            return saveCommand();
        case SaveChangesAnswer::Discard:
            return true;
        case SaveChangesAnswer::Cancel:
            return false;
    }
    return false;
}

// Players keep state about the song they play; a song that is replaced as a
// whole starts from silence.
void MainWindow::stopPlaybackForNewSong() {
    if (live_->isPlaying()) {
        live_->StopSong();
        endPlayView();
    }
}

void MainWindow::newSongCommand() {
    if (!maySetSongAside() || !newGequ->display()) {
        return;
    }
    stopPlaybackForNewSong();
    clearSelection();
    appliedStyle_ = -1;
    showAppliedStyle(-1);
    const NewSongChoice choice = newGequ->choice();
    const int pickup = newGequ->RuoQi;
    changeSong(
        [&] {
            // A new song starts at its opening bar, wherever the last one was
            // scrolled or played to.
            HSCROLL->setValue(0);
            NewSong(song_, choice, *ui_);
            // The song comes with its pickup measure, not as a step to undo.
            if (pickup > 0) {
                EditContext ctx{song_, playback_, *ui_};
                setPickup(ctx, pickup);
            }
        },
        false);
    markSaved();
    resetHistory();
}

void MainWindow::openCommand() {
    if (!maySetSongAside()) {
        return;
    }
    const QString path =
        services_->openFileName(QString::fromUtf8(kOpenSongTitle), QString::fromUtf8(kSongFilter));
    if (!path.isEmpty()) {
        openSongFile(path);
    }
}

bool MainWindow::openSongFile(const QString& path) {
    stopPlaybackForNewSong();
    clearSelection();
    FileOutcome outcome;
    changeSong([&] { outcome = OpenSong(song_, path.toStdString(), *ui_); }, false);
    if (outcome.ok) {
        appliedStyle_ = -1;
        showAppliedStyle(-1);
        markSaved();
        resetHistory();
    }
    return outcome.ok;
}

// A name written in a stand-in form is no failure: the status bar says so for a while.
void MainWindow::showSaveWarnings(const std::vector<std::string>& warnings) {
    QStringList lines;
    for (const std::string& warning : warnings) {
        lines << QString::fromStdString(warning);
    }
    if (!lines.isEmpty()) {
        constexpr int kShownMs = 15000;
        statusBar()->showMessage(lines.join(QLatin1Char(' ')), kShownMs);
    }
}

bool MainWindow::saveCommand() {
    if (song_.CurrentFileName == kUntitledFileName) {
        return saveAsCommand();
    }
    const FileOutcome outcome = [&] {
        FileOutcome result;
        changeSong([&] {
            result =
                SaveSong(song_, song_.CurrentFileName, GeQuMingCheng->text().toStdString(), *ui_);
        });
        return result;
    }();
    if (outcome.ok) {
        markSaved();
        showSaveWarnings(outcome.warnings);
    }
    return outcome.ok;
}

bool MainWindow::saveAsCommand() {
    // A song never saved is proposed under its title, a saved one under its file.
    const QString proposed = song_.CurrentFileName == kUntitledFileName
                                 ? fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("MUS"))
                                 : QString::fromStdString(song_.CurrentFileName);
    const QString path =
        services_->saveFileName(QString::fromUtf8(kSaveSongTitle), QString::fromUtf8(kSongFilter),
                                QStringLiteral("MUS"), proposed);
    if (path.isEmpty()) {
        return false;
    }
    FileOutcome outcome;
    changeSong([&] {
        outcome = SaveSong(song_, path.toStdString(), GeQuMingCheng->text().toStdString(), *ui_);
    });
    if (outcome.ok) {
        markSaved();
        showSaveWarnings(outcome.warnings);
    }
    return outcome.ok;
}

// The export runs the players on a copy of the song with a playback state of
// its own: it always covers the whole song, whatever column a pause left.
void MainWindow::exportMidiCommand() {
    const QString path = services_->saveFileName(
        QString::fromUtf8(kSaveMidiTitle), QString::fromUtf8(kMidiFilter), QStringLiteral("mid"),
        fileNameFromTitle(GeQuMingCheng->text(), QStringLiteral("mid")));
    if (path.isEmpty()) {
        return;
    }
    // Only the copy is made under the lock, so that a playback in progress
    // goes on while the export runs.
    auto copy = live_->withSong([&] { return std::make_unique<Song>(song_); });
    PlaybackState state;
    NullOut silent;
    RecordingUiHost quiet;
    MidiExportBuffer buffer = ExportMidi(*copy, state, silent, quiet);
    std::string error;
    if (!SaveMidiFile(path.toStdString(), buffer, error)) {
        services_->showMessage(QString::fromStdString(error), QString::fromUtf8(kAppTitle));
    }
}

}  // namespace lumora::gui
