// 导入 MusicXML 文件... and 导入 MIDI 文件...: a score of another program
// becomes a new, unsaved song.
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>

#include "gui/app/GuiUiHost.h"
#include "gui/app/ImportDialog.h"
#include "gui/app/MainWindow.h"
#include "interchange/ImportChoices.h"
#include "interchange/ImportedMusic.h"
#include "interchange/LeadSheet.h"
#include "interchange/Readers.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

constexpr char kMusicXmlFilter[] = "MusicXML 文件 (*.musicxml *.xml *.mxl)";
constexpr char kMidiFilter[] = "MIDI 文件 (*.mid *.midi)";
constexpr char kImportMusicXmlTitle[] = "导入 MusicXML 文件";
constexpr char kImportMidiTitle[] = "导入 MIDI 文件";
// No score or MIDI file comes near this; anything larger is not read into memory.
constexpr qint64 kLargestImport = qint64{64} * 1024 * 1024;

}  // namespace

bool MainWindow::isImportable(const QString& path) {
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    return QStringList{"musicxml", "xml", "mxl", "mid", "midi"}.contains(suffix);
}

void MainWindow::importMusicXmlCommand() {
    if (!maySetSongAside()) {
        return;
    }
    const QString path = services_->openFileName(QString::fromUtf8(kImportMusicXmlTitle),
                                                 QString::fromUtf8(kMusicXmlFilter));
    if (!path.isEmpty()) {
        importFile(path);
    }
}

void MainWindow::importMidiCommand() {
    if (!maySetSongAside()) {
        return;
    }
    const QString path = services_->openFileName(QString::fromUtf8(kImportMidiTitle),
                                                 QString::fromUtf8(kMidiFilter));
    if (!path.isEmpty()) {
        importFile(path);
    }
}

// The reader is chosen by what the file holds, whatever its name. A key the
// reader found from the notes, and the parts of a MIDI file of several, are
// shown in one dialog: the user may write the song in another key, pick
// another melody, bring all parts, or give up the import. The song that
// comes of it is untitled and counts as changed, with a history of its own.
bool MainWindow::importFile(const QString& path) {
    const QString title = QString::fromUtf8(kAppTitle);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestImport) {
        services_->showMessage(QStringLiteral("不能读取文件：") + path, title);
        return false;
    }
    const QByteArray data = file.readAll();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                          static_cast<std::size_t>(data.size()));
    ReadResult read = readScore(bytes);
    if (!read.music) {
        services_->showMessage(QString::fromStdString(read.error), title);
        return false;
    }
    ImportedMusic& music = *read.music;
    const bool keyFound =
        music.keyWarning >= 0 && music.keyWarning < static_cast<int>(music.warnings.size());
    const bool partsToChoose = music.origin == ImportedOrigin::Midi && music.parts.size() > 1;
    LeadSheetChoice parts;
    if (keyFound || partsToChoose) {
        ImportQuestion question;
        if (keyFound) {
            question.found =
                QString::fromStdString(music.warnings[static_cast<std::size_t>(music.keyWarning)]);
        }
        question.fifths = music.keyFifths;
        if (partsToChoose) {
            question.parts = importPartRows(music);
            question.melody = static_cast<int>(music.melody);
        }
        const std::optional<ImportAnswer> answer = services_->chooseImport(question);
        if (!answer) {
            return false;
        }
        // The dialog said it; the warnings need not say it again. A file's key
        // beyond the dialog's (seven sharps or flats) stays unless another is picked.
        const int offered = std::clamp(music.keyFifths, kLowestImportKey, kHighestImportKey);
        if (keyFound || answer->fifths != offered) {
            chooseKey(music, answer->fifths);
        }
        if (partsToChoose) {
            chooseMelody(music, static_cast<std::size_t>(answer->melody));
            parts = {.allParts = answer->allParts, .melodyChosen = true, .partsShown = true};
        }
    }
    makeLeadSheet(music, parts);
    stopPlaybackForNewSong();
    clearSelection();
    ImportOutcome outcome;
    changeSong(
        [&] {
            HSCROLL->setValue(0);
            outcome = buildImportedSong(music, song_, *ui_);
        },
        false);
    if (!outcome.ok) {
        services_->showMessage(QString::fromStdString(outcome.error),
                               QString::fromUtf8(kEditorTitle));
        return false;
    }
    appliedStyle_ = -1;
    showAppliedStyle(-1);
    showSongHeader();
    fillTrackGrid();
    MPaintAll();
    // Nothing was saved of it yet: closing asks first.
    savedImage_.clear();
    resetHistory();
    updateCaption();
    if (!outcome.warnings.empty()) {
        QStringList lines;
        for (const std::string& warning : outcome.warnings) {
            lines << QString::fromStdString(warning);
        }
        services_->showMessage(lines.join(QLatin1Char('\n')), title);
    }
    return true;
}

}  // namespace lumora::gui
