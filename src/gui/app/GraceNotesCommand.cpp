// 记号 > 倚音...: the grace notes before the note at the edit cursor, typed
// as the command line's --grace takes them.
#include <QAction>
#include <QMenu>

#include "editing/EditContext.h"
#include "editing/GraceText.h"
#include "editing/NoteMarkCommands.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NoteMarkEntries.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

// The grace notes the note at col has, or none.
GraceNotes graceNotesAt(const Song& song, int line, int col) {
    if (!readNoteMarks(song.ScoreGrid, col, line).graces) {
        return {};
    }
    const LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
    const auto found = graces.find(col);
    return found == graces.end() ? GraceNotes{} : found->second;
}

}  // namespace

void MainWindow::createGraceNotesEntry(QMenu* menu) {
    QAction* action = menu->addAction(QString::fromUtf8(kGraceNotesEntry));
    action->setObjectName(QString::fromUtf8(kGraceNotesEntry));
    action->setShortcut(
        QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_G)));
    connect(action, &QAction::triggered, this, &MainWindow::graceNotesCommand);
}

// Asks for the grace notes of the note at the cursor, or of the first note of
// the selected measures, offering those it has; an empty answer takes them
// away. One step of the history; a refusal or a cancel changes nothing.
void MainWindow::graceNotesCommand() {
    const NoteTargets targets = noteTargets();
    if (targets.refusal != nullptr) {
        services_->showMessage(QString::fromUtf8(targets.refusal), QString::fromUtf8(kEditorTitle));
        return;
    }
    const int line = targets.line;
    const int col = targets.columns.front();
    const GraceNotes before = graceNotesAt(song_, line, col);
    const std::optional<QString> answer =
        services_->askText(QString::fromUtf8(kGraceNotesTitle), QString::fromUtf8(kGraceNotesLabel),
                           QString::fromStdString(graceText(before)));
    if (!answer) {
        return;
    }
    const std::string typed = answer->trimmed().toStdString();
    GraceNotes graces;
    if (!typed.empty()) {
        const std::optional<GraceNotes> parsed = parseGraceText(typed);
        if (!parsed) {
            services_->showMessage(QString::fromUtf8(kGraceNotesWrongMessage),
                                   QString::fromUtf8(kEditorTitle));
            return;
        }
        graces = *parsed;
    }
    if (graces == before) {
        return;  // nothing to undo
    }
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        setGraceNotes(ctx, line, col, graces);
    });
}

}  // namespace lumora::gui
