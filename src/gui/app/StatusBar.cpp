// The status bar: where the edit cursor stands, the tool, the playback, and
// once, when there is no sound, why. The caption marks a changed song.
#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>
#include <array>

#include "editing/ApplyTool.h"
#include "editing/EditCursor.h"
#include "editing/MarkCommands.h"
#include "editing/NoteMarkCommands.h"
#include "gui/app/MainWindow.h"
#include "gui/app/NoteMarkEntries.h"
#include "model/CellGrid.h"
#include "playback/LivePlayback.h"
#include "score/SongReading.h"

namespace lumora::gui {

namespace {

// The table is indexed by the octave dot count, 1 to 3. Entry 0 is never read, because toolText
// requires dots > 0.
constexpr std::array<const char*, 4> kCounts = {"", "一", "两", "三"};

QString toolText(const EditState& state) {
    const int tool = state.ToolState;
    QString text;
    if (tool == kCodeRest) {
        text = QStringLiteral("休止符");
    } else if (tool >= 2 && tool <= 8) {
        text = QStringLiteral("音符 %1").arg(tool - 1);
        const int dots = std::abs(state.OctaveShift);
        if (dots > 0 && dots <= 3) {
            text += QString::fromUtf8(state.OctaveShift > 0 ? " 上" : " 下") +
                    QString::fromUtf8(kCounts[static_cast<std::size_t>(dots)]) +
                    QStringLiteral("点");
        }
    } else {
        switch (tool) {
            case kToolNone:
                text = QStringLiteral("无");
                break;
            case kCodeSharp:
                text = QStringLiteral("升号");
                break;
            case kCodeFlat:
                text = QStringLiteral("降号");
                break;
            case kCodeNatural:
                text = QStringLiteral("还原号");
                break;
            case kCodeDot:
                text = QStringLiteral("附点");
                break;
            case kCodeDash:
                text = QStringLiteral("附横");
                break;
            case kCodeInstrumentMark:
                text = QStringLiteral("乐器控制");
                break;
            case kCodeTempoMark:
                text = QStringLiteral("速度控制");
                break;
            case kCodeVolumeMark:
                text = QStringLiteral("音量控制");
                break;
            case kCodeOctaveMark:
                text = QStringLiteral("升,降8度");
                break;
            case kToolEraser:
                text = QStringLiteral("橡皮擦");
                break;
            case kToolTie:
                text = QStringLiteral("连音");
                break;
            default:
                // A tool code with no name is shown as its number.
                text = QString::number(tool);
                break;
        }
    }
    // TimeCode 1 to 3 adds the underline count; 0 and larger values add nothing.
    if (state.TimeCode > 0 && state.TimeCode <= 3) {
        text += QStringLiteral(" %1条下划线").arg(state.TimeCode);
    }
    if (state.TripletMode != 0) {
        text += QStringLiteral(" 三连音");
    }
    return QStringLiteral("工具：") + text;
}

}  // namespace

void MainWindow::createStatusBar() {
    statusPlace_ = new QLabel(this);
    statusPlace_->setObjectName(QStringLiteral("statusPlace"));
    statusTool_ = new QLabel(this);
    statusTool_->setObjectName(QStringLiteral("statusTool"));
    statusPlayback_ = new QLabel(this);
    statusPlayback_->setObjectName(QStringLiteral("statusPlayback"));
    statusSound_ = new QLabel(this);
    statusSound_->setObjectName(QStringLiteral("statusSound"));
    // The sound label stays hidden until refreshStatusBar finds an output problem.
    statusSound_->hide();
    for (QLabel* label : {statusPlace_, statusTool_, statusPlayback_, statusSound_}) {
        label->setContentsMargins(6, 0, 6, 0);
    }
    statusBar()->addWidget(statusPlace_);
    statusBar()->addWidget(statusTool_);
    statusBar()->addWidget(statusPlayback_);
    // As a permanent widget it sits at the right and is not covered by temporary status messages.
    statusBar()->addPermanentWidget(statusSound_);
}

// Asked for from anywhere, also from inside playback calls that hold the
// song's lock; the texts are made once the event loop is back.
void MainWindow::updateStatusBar() {
    // statusQueued_ folds any number of requests into one pending refresh. A null statusPlace_
    // means createStatusBar has not run yet.
    if (statusQueued_ || !statusPlace_) {
        return;
    }
    statusQueued_ = true;
    // Queued, the refresh runs after the caller has returned, so it never reads the song while the
    // caller holds the lock.
    QMetaObject::invokeMethod(this, &MainWindow::refreshStatusBar, Qt::QueuedConnection);
}

void MainWindow::refreshStatusBar() {
    // The flag is cleared first, so a request made during this refresh queues another one.
    statusQueued_ = false;
    if (!live_) {
        return;
    }
    const ScrollPosition scroll = scrollPosition();
    const int line = lineOfRow(editState_.CursorRow, scroll);
    // The column counts from the song's start: the horizontal scroll plus the cursor's column on
    // screen.
    const int column = scroll.HScroll + editState_.CursorColumn;
    const bool playing = live_->isPlaying();
    struct Place {
        MeasureBeat beat;
        bool paused = false;
        SongReading reading;
        NoteMarks noteMarks;  // of the note at the cursor
    };
    // Every value that depends on the song is read in one withSong call, so all of them match one
    // state. The texts are built afterwards, outside it.
    const Place place = live_->withSong([&] {
        const bool note = noteMarkPlace(song_, line, column) == NoteMarkResult::Done;
        return Place{measureBeatOf(song_, column), playback_.ResumeColumn > 0, readSong(song_),
                     note ? readNoteMarks(song_.ScoreGrid, column, line) : NoteMarks{}};
    });
    // Measures are numbered as printed: a pickup is measure 0.
    const auto number = [&](int measure) {
        // A 1-based measure index inside the reading is replaced by that measure's number; any
        // index outside the reading is returned as it is. For example, measure 3 gives
        // measures[2].number.
        const auto& measures = place.reading.measures;
        return measure >= 1 && measure <= static_cast<int>(measures.size())
                   ? measures[static_cast<std::size_t>(measure - 1)].number
                   : measure;
    };
    // Lines are shown counting from 1.
    QString where = QStringLiteral("第 %1 行").arg(line + 1);
    // A measure of 0 or less means the column lies past the song's last measure.
    if (place.beat.measure > 0) {
        where += QStringLiteral("  第 %1 小节 第 %2 拍")
                     .arg(number(place.beat.measure))
                     .arg(place.beat.beat);
        // The index is checked against the reading, because the beat and the reading are separate
        // results.
        const std::size_t index = static_cast<std::size_t>(place.beat.measure - 1);
        if (index < place.reading.measures.size()) {
            const std::string marks = markNames(place.reading.measures[index].marks);
            if (!marks.empty()) {
                where += QStringLiteral("  记号：") + QString::fromStdString(marks);
            }
        }
        if (const QString names = noteMarkNames(place.noteMarks); !names.isEmpty()) {
            where += QStringLiteral("  音符记号：") + names;
        }
    } else {
        where += QStringLiteral("  歌曲末尾");
    }
    // A one-measure selection shows one number, and a longer one shows a range, both as printed.
    if (selection_) {
        where += selection_->first == selection_->last
                     ? QStringLiteral("  已选第 %1 小节").arg(number(selection_->first))
                     : QStringLiteral("  已选第 %1–%2 小节")
                           .arg(number(selection_->first))
                           .arg(number(selection_->last));
    }
    statusPlace_->setText(where);
    statusTool_->setText(toolText(editState_));
    // Paused means playback is not running and ResumeColumn is above 0; otherwise the playback
    // reads as stopped.
    statusPlayback_->setText(playing        ? QStringLiteral("正在播放")
                             : place.paused ? QStringLiteral("已暂停")
                                            : QStringLiteral("已停止"));
    // Told once, in words, and kept in view from then on.
    if (statusSound_->isHidden()) {
        // The output's problem is asked for only while the label is hidden; once shown, the label
        // keeps its first text.
        const std::string problem = out_->problem();
        if (!problem.empty()) {
            statusSound_->setText(QStringLiteral("没有声音输出：") +
                                  QString::fromStdString(problem));
            statusSound_->show();
        }
    }
}

void MainWindow::updateCaption() {
    // A changed song gets an asterisk after the caption.
    setWindowTitle(isModified() ? caption_ + QLatin1Char('*') : caption_);
}

}  // namespace lumora::gui
