// 记号: the marks of a song's structure on the edit cursor's measure or the
// selected measures, the marks of a bar line on a right click, and the pickup.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "editing/EditContext.h"
#include "editing/MarkCommands.h"
#include "gui/app/GuiUiHost.h"
#include "gui/app/MainWindow.h"
#include "gui/app/PickupDialog.h"
#include "playback/LivePlayback.h"

namespace lumora::gui {

namespace {

constexpr char kMarkMenu[] = "记号";
constexpr char kPickupEntry[] = "弱起小节...";

// The menu's groups: repeats, endings, Segno, Coda and the jumps, bar lines.
int groupOf(MarkEntry entry) {
    if (entry <= MarkEntry::RepeatThrice) {
        return 0;
    }
    if (entry <= MarkEntry::Ending3) {
        return 1;
    }
    if (entry <= MarkEntry::DalSegnoAlCoda) {
        return 2;
    }
    return 3;
}

// Marks that stand at the start of their measure; the others stand at its end.
bool atMeasureStart(MarkEntry entry) {
    return entry == MarkEntry::RepeatStart || entry == MarkEntry::Segno || entry == MarkEntry::Coda;
}

// Adds the entry's action, with a separator before the first of a new group.
QAction* addMarkAction(QMenu& menu, const MarkEntryInfo& info, int& group) {
    if (group >= 0 && groupOf(info.entry) != group) {
        menu.addSeparator();
    }
    group = groupOf(info.entry);
    const QString text =
        QString::fromUtf8(info.text.data(), static_cast<qsizetype>(info.text.size()));
    QAction* action = menu.addAction(text);
    action->setObjectName(text);
    action->setCheckable(true);
    return action;
}

}  // namespace

void MainWindow::createMarkMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(kMarkMenu));
    menu->setObjectName(QString::fromUtf8(kMarkMenu));
    int group = -1;
    for (const MarkEntryInfo& info : markEntries()) {
        QAction* action = addMarkAction(*menu, info, group);
        const MarkEntry entry = info.entry;
        connect(action, &QAction::triggered, this, [this, entry] { markCommand(entry); });
    }
    menu->addSeparator();
    QAction* pickup = menu->addAction(QString::fromUtf8(kPickupEntry));
    pickup->setObjectName(QString::fromUtf8(kPickupEntry));
    connect(pickup, &QAction::triggered, this, &MainWindow::pickupCommand);
    createNoteMarkEntries(menu);
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMarkMenu);
}

// The entries show the marks of the measures they would act on; without a
// measure there (the cursor past the song's end) they rest.
void MainWindow::updateMarkMenu() {
    const std::optional<MeasureRange> range = commandRange();
    for (const MarkEntryInfo& info : markEntries()) {
        QAction* entry =
            action(QString::fromUtf8(info.text.data(), static_cast<qsizetype>(info.text.size())));
        if (entry == nullptr) {
            continue;
        }
        entry->setEnabled(range.has_value());
        entry->setChecked(range && live_->withSong([&] {
            return hasMark(song_, range->first - 1, range->last - 1, info.entry);
        }));
    }
    updateNoteMarkEntries();
}

void MainWindow::markCommand(MarkEntry entry) {
    if (const std::optional<MeasureRange> range = commandRange()) {
        toggleMarkOn(*range, entry);
    }
    updateMarkMenu();
}

// One step of the history each; the marks move no column, so playback goes on.
void MainWindow::toggleMarkOn(MeasureRange range, MarkEntry entry) {
    changeSong([&] {
        EditContext ctx{song_, playback_, *ui_};
        toggleMark(ctx, range.first - 1, range.last - 1, entry);
    });
}

// A bar line closes one measure and opens the next: Segno, Coda and the
// repeat's start go to the measure it opens, every other mark to the one it
// closes. The first bar offers only the first, the last only the second.
std::unique_ptr<QMenu> MainWindow::barLineMenu(int column) {
    const std::vector<std::int16_t> bars = barColumns(song_);
    const auto at = std::find(bars.begin(), bars.end(), column);
    const int count = static_cast<int>(bars.size()) - 1;
    if (at == bars.end() || count < 1) {
        return nullptr;
    }
    const int closes = static_cast<int>(at - bars.begin());  // 0: none
    const int opens = closes < count ? closes + 1 : 0;
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("barLineMenu"));
    int group = -1;
    for (const MarkEntryInfo& info : markEntries()) {
        const int measure = atMeasureStart(info.entry) ? opens : closes;
        if (!info.atBar || measure == 0) {
            continue;
        }
        QAction* action = addMarkAction(*menu, info, group);
        const MarkEntry entry = info.entry;
        action->setChecked(
            live_->withSong([&] { return hasMark(song_, measure - 1, measure - 1, entry); }));
        connect(action, &QAction::triggered, this, [this, measure, entry] {
            toggleMarkOn(MeasureRange{measure, measure}, entry);
        });
    }
    return menu;
}

// The pickup moves the song's columns: playback stops first, as for the
// measure commands. A refusal shows its message and changes nothing.
void MainWindow::pickupCommand() {
    const int units = live_->withSong([&] { return pickupUnits(song_); });
    if (!pickupDialog->display(song_.SongHeader.TimeSignature, units)) {
        return;
    }
    const int chosen = pickupDialog->RuoQi;
    changeMeasures([&](EditContext& ctx) { setPickup(ctx, chosen); });
}

}  // namespace lumora::gui
