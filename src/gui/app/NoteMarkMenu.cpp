// 记号 for notes: the marks over a note, the dynamics and hairpins of 力度,
// and 连线, on the note at the edit cursor or the selected notes.
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <array>

#include "editing/ApplyTool.h"
#include "editing/EditContext.h"
#include "editing/NoteMarkCommands.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NoteMarkEntries.h"
#include "model/UiHost.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

constexpr char kDynamicsMenu[] = "力度";

constexpr QKeyCombination ctrlShift(Qt::Key key) {
    return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key);
}

template <typename E>
constexpr int valueOf(E e) {
    return static_cast<int>(e);
}

using K = NoteEntryKind;

// The marks have Ctrl+Shift with the first letter of their English name;
// plain letters are the drawing surface's tools, Ctrl+letters the menus'.
constexpr std::array<NoteEntry, 17> kNoteEntries = {{
    {"延长记号 ⌒", "延长记号", K::Mark, valueOf(NoteMark::Fermata), ctrlShift(Qt::Key_F), false},
    {"换气记号 V", "换气记号", K::Mark, valueOf(NoteMark::Breath), ctrlShift(Qt::Key_B), false},
    {"跳音 ▼", "跳音", K::Mark, valueOf(NoteMark::Staccato), ctrlShift(Qt::Key_S), false},
    {"重音 >", "重音", K::Mark, valueOf(NoteMark::Accent), ctrlShift(Qt::Key_A), false},
    {"保持音 –", "保持音", K::Mark, valueOf(NoteMark::Tenuto), ctrlShift(Qt::Key_T), false},
    {"颤音 tr", "颤音", K::Mark, valueOf(NoteMark::Trill), ctrlShift(Qt::Key_R), false},
    {"连线", "连线", K::Slur, 0, ctrlShift(Qt::Key_L), false},
    {"pp 很弱", "pp", K::Dynamic, valueOf(Dynamic::pp), {}, true},
    {"p 弱", "p", K::Dynamic, valueOf(Dynamic::p), {}, true},
    {"mp 中弱", "mp", K::Dynamic, valueOf(Dynamic::mp), {}, true},
    {"mf 中强", "mf", K::Dynamic, valueOf(Dynamic::mf), {}, true},
    {"f 强", "f", K::Dynamic, valueOf(Dynamic::f), {}, true},
    {"ff 很强", "ff", K::Dynamic, valueOf(Dynamic::ff), {}, true},
    {"sf 突强", "sf", K::Dynamic, valueOf(Dynamic::sf), {}, true},
    {"渐强 cresc.", "渐强", K::Hairpin, valueOf(Hairpin::Crescendo), {}, true},
    {"渐弱 dim.", "渐弱", K::Hairpin, valueOf(Hairpin::Diminuendo), {}, true},
    {"渐强、渐弱结束", "渐强、渐弱结束", K::Hairpin, valueOf(Hairpin::End), {}, true},
}};

QString textOf(const char* text) {
    return QString::fromUtf8(text);
}

// The note a hairpin entry writes on: its end goes on the last note, a
// start on the first.
int hairpinColumn(const NoteTargets& targets, int value) {
    // Needs at least one column; noteTargets leaves columns empty only together with a refusal,
    // and no caller reaches this with a refusal set.
    return value == valueOf(Hairpin::End) ? targets.columns.back() : targets.columns.front();
}

// Whether the targets carry what the entry writes; the slur's run is
// checked by the caller.
bool carries(const Song& song, const NoteTargets& targets, const NoteEntry& entry) {
    const auto marksAt = [&](int col) { return readNoteMarks(song.ScoreGrid, col, targets.line); };
    switch (entry.kind) {
        case K::Mark:
            // A mark counts as present only when every target note has it, so a mixed selection
            // shows unchecked, and choosing the entry adds the mark to all of them.
            return std::all_of(targets.columns.begin(), targets.columns.end(), [&](int col) {
                return marksAt(col).has(static_cast<NoteMark>(entry.value));
            });
        case K::Dynamic:
            // A dynamic is judged on the first target note only, the same note that
            // noteMarkCommand writes.
            return valueOf(marksAt(targets.columns.front()).dynamic) == entry.value;
        case K::Hairpin:
            return valueOf(marksAt(hairpinColumn(targets, entry.value)).hairpin) == entry.value;
        case K::Slur:
            // The slur state comes from isSlurred over the run, which the callers compute.
            return false;
    }
    return false;
}

}  // namespace

std::span<const NoteEntry> noteEntries() {
    return kNoteEntries;
}

QString noteMarkNames(const NoteMarks& marks) {
    QStringList names;
    // Names follow the table's order and are joined by spaces; a note with a fermata and mf shows
    // "延长记号 mf".
    for (const NoteEntry& entry : kNoteEntries) {
        const bool shown =
            (entry.kind == K::Mark && marks.has(static_cast<NoteMark>(entry.value))) ||
            (entry.kind == K::Dynamic && valueOf(marks.dynamic) == entry.value) ||
            (entry.kind == K::Hairpin && valueOf(marks.hairpin) == entry.value);
        if (shown) {
            names << textOf(entry.statusName);
        }
    }
    return names.join(QLatin1Char(' '));
}

void MainWindow::createNoteMarkEntries(QMenu* menu) {
    menu->addSeparator();
    QMenu* dynamics = nullptr;
    for (const NoteEntry& entry : kNoteEntries) {
        // The 力度 submenu is made at the first entry that belongs to it; all such entries come last
        // in the table, so one submenu collects them.
        if (entry.dynamicsMenu && dynamics == nullptr) {
            dynamics = menu->addMenu(textOf(kDynamicsMenu));
            dynamics->setObjectName(textOf(kDynamicsMenu));
            connect(dynamics, &QMenu::aboutToShow, this, &MainWindow::updateNoteMarkEntries);
        }
        // Splits the dynamics from the hairpins inside 力度; dynamics already exists here because
        // the Crescendo entry is itself in the submenu.
        if (entry.kind == K::Hairpin && entry.value == valueOf(Hairpin::Crescendo)) {
            dynamics->addSeparator();
        }
        QAction* action = (entry.dynamicsMenu ? dynamics : menu)->addAction(textOf(entry.text));
        action->setObjectName(textOf(entry.text));
        action->setCheckable(true);
        if (entry.shortcut != QKeyCombination{}) {
            action->setShortcut(QKeySequence(entry.shortcut));
        }
        // Captures the entry by reference, which stays valid because it is an element of the
        // static table.
        connect(action, &QAction::triggered, this, [this, &entry] { noteMarkCommand(entry); });
        if (entry.kind == K::Slur) {
            // 倚音... is placed directly after 连线 in the main menu.
            createGraceNotesEntry(menu);
        }
    }
}

NoteTargets MainWindow::noteTargets() const {
    const ScrollPosition scroll = scrollPosition();
    NoteTargets targets;
    targets.line = lineOfRow(editState_.CursorRow, scroll);
    const int column = scroll.HScroll + editState_.CursorColumn;
    const NoteMarkResult place = noteMarkPlace(song_, targets.line, column);
    // NoMelody is checked before the selection, so a line without a melody is refused even when
    // measures are selected.
    if (place == NoteMarkResult::NoMelody) {
        targets.refusal = kMarksNeedMelodyMessage;
    } else if (selection_ && isMeasureRange(song_, *selection_)) {
        const std::vector<std::int16_t> bars = barColumns(song_);
        targets.selected = true;
        // The span runs from the bar that opens the first selected measure to the bar that closes
        // the last; with selection 2 to 3 and bars {0,8,16,24}, it is 8 to 24.
        targets.columns =
            noteColumns(song_, targets.line, bars[static_cast<std::size_t>(selection_->first - 1)],
                        bars[static_cast<std::size_t>(selection_->last)]);
        if (targets.columns.empty()) {
            targets.refusal = kMarksNoSelectedNoteMessage;
        }
    } else if (place == NoteMarkResult::NoNote) {
        // Checks that the column lies inside the song before reading the grid, so a rest there
        // gets its own message.
        const bool rest = isColumn(column) && column < song_.SongHeader.EndColumn &&
                          cellCode(song_.ScoreGrid.note(column, targets.line)) == kCodeRest;
        targets.refusal = rest ? kMarksOnRestMessage : kMarksNeedNoteMessage;
    } else {
        targets.columns = {column};
    }
    return targets;
}

// A slur runs over the selected notes, or from the cursor's note to the
// next note of its line.
std::optional<std::pair<int, int>> MainWindow::slurRun(const NoteTargets& targets,
                                                       const char*& refusal) const {
    int first = targets.columns.front();
    int last = targets.columns.back();
    // Without a selection, the run ends at the next note after the cursor's note on that line; if
    // there is none, last stays equal to first and the slur is refused.
    if (!targets.selected) {
        const std::vector<int> after =
            noteColumns(song_, targets.line, first + 1, song_.SongHeader.EndColumn);
        last = after.empty() ? first : after.front();
    }
    if (last == first) {
        refusal = kSlurNeedsTwoNotesMessage;
        return std::nullopt;
    }
    // Reads the columns from first up to last minus one; a run of 10 to 14 checks columns 10 to
    // 13.
    for (int col = first; col < last; ++col) {
        if (cellCode(song_.ScoreGrid.note(col, targets.line)) == kCodeRest) {
            refusal = kSlurOverRestMessage;
            return std::nullopt;
        }
    }
    return std::pair{first, last};
}

// The menu's check marks: whether what an entry writes is there already, so
// that choosing it takes it away.
void MainWindow::updateNoteMarkEntries() {
    const NoteTargets targets = noteTargets();
    for (const NoteEntry& entry : kNoteEntries) {
        QAction* item = action(textOf(entry.text));
        if (item == nullptr) {
            continue;
        }
        bool checked = false;
        // With a refusal every entry is unchecked. A slur whose run is refused is also unchecked,
        // and its refusal is discarded here.
        if (targets.refusal == nullptr) {
            const char* refusal = nullptr;
            if (entry.kind != K::Slur) {
                checked = carries(song_, targets, entry);
            } else if (const auto run = slurRun(targets, refusal)) {
                checked = isSlurred(song_, targets.line, run->first, run->second);
            }
        }
        item->setChecked(checked);
    }
}

// One step of the history each; a refusal shows its message and changes
// nothing. The marks move no column, so playback goes on.
void MainWindow::noteMarkCommand(const NoteEntry& entry) {
    const NoteTargets targets = noteTargets();
    const char* refusal = targets.refusal;
    std::optional<std::pair<int, int>> run;
    // Only a slur needs the run; its refusal, like the targets' refusal, stops the command before
    // anything changes.
    if (refusal == nullptr && entry.kind == K::Slur) {
        run = slurRun(targets, refusal);
    }
    if (refusal != nullptr) {
        services_->showMessage(textOf(refusal), textOf(kEditorTitle));
        updateNoteMarkEntries();
        return;
    }
    const int line = targets.line;
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        // off is decided inside changeSong from the current song, so choosing an entry that is
        // already present removes it.
        const bool off = entry.kind == K::Slur ? isSlurred(song_, line, run->first, run->second)
                                               : carries(song_, targets, entry);
        switch (entry.kind) {
            case K::Mark:
                for (const int col : targets.columns) {
                    setNoteMark(ctx, line, col, static_cast<NoteMark>(entry.value), !off);
                }
                break;
            case K::Dynamic:
                // A dynamic is written or cleared on the first target note only.
                setNoteDynamic(ctx, line, targets.columns.front(),
                               off ? Dynamic::None : static_cast<Dynamic>(entry.value));
                break;
            case K::Hairpin: {
                // Over selected notes a hairpin starts at the first and ends at the last.
                const int col = hairpinColumn(targets, entry.value);
                setNoteHairpin(ctx, line, col,
                               off ? Hairpin::None : static_cast<Hairpin>(entry.value));
                const int last = targets.columns.back();
                // A start hairpin over several notes also puts End on the last note: columns 8, 10
                // and 12 with 渐强 give Crescendo at 8 and End at 12. When removing, the last note
                // is cleared only if it holds End.
                if (entry.value != valueOf(Hairpin::End) && last != col) {
                    const Hairpin end = readNoteMarks(song_.ScoreGrid, last, line).hairpin;
                    if (!off || end == Hairpin::End) {
                        setNoteHairpin(ctx, line, last, off ? Hairpin::None : Hairpin::End);
                    }
                }
                break;
            }
            case K::Slur:
                off ? clearSlur(ctx, line, run->first, run->second)
                    : setSlur(ctx, line, run->first, run->second);
                break;
        }
    });
    // Refreshes the check marks so they match the changed song.
    updateNoteMarkEntries();
}

}  // namespace lumora::gui
