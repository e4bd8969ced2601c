/*
 * Edits the marks of a song's measures and the length of its first measure. Each change reads the
 * song afresh through readSong, which gives each measure's bars and marks. It then alters one
 * MeasureMarks and writes it back whole into the cells of the measure's closing bar. kEntries ties
 * each menu entry to its name and to its jump or ending number. setPickup rebuilds the first
 * measure line by line into a MeasureBlock and hands it to replaceMeasures only once every line
 * has been reshaped.
 */
#include "editing/MarkCommands.h"

#include <array>
#include <string>
#include <vector>

#include "editing/EditContext.h"
#include "editing/MeasureEdit.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

// There is one row for each MarkEntry value. Rows that are no jump and no ending leave those
// fields at JumpKind::None and 0, which is how hasMarkIn and toggleMark tell plain marks apart.
// Only the three endings have atBar false.
constexpr std::array<MarkEntryInfo, 19> kEntries = {{
    {MarkEntry::RepeatStart, "反复开始 ‖:", true},
    {MarkEntry::RepeatEnd, "反复结束 :‖", true},
    {MarkEntry::RepeatBoth, "反复结束并开始 :‖:", true},
    {MarkEntry::RepeatThrice, "反复三遍 :‖ ×3", true},
    {MarkEntry::Ending1, "第一结尾 1.", false, JumpKind::None, 1},
    {MarkEntry::Ending2, "第二结尾 2.", false, JumpKind::None, 2},
    {MarkEntry::Ending3, "第三结尾 3.", false, JumpKind::None, 3},
    {MarkEntry::Segno, "Segno 记号", true},
    {MarkEntry::Coda, "Coda 记号", true},
    {MarkEntry::ToCoda, "To Coda", true, JumpKind::ToCoda},
    {MarkEntry::Fine, "Fine", true, JumpKind::Fine},
    {MarkEntry::DaCapo, "D.C.", true, JumpKind::DaCapo},
    {MarkEntry::DaCapoAlFine, "D.C. al Fine", true, JumpKind::DaCapoAlFine},
    {MarkEntry::DaCapoAlCoda, "D.C. al Coda", true, JumpKind::DaCapoAlCoda},
    {MarkEntry::DalSegno, "D.S.", true, JumpKind::DalSegno},
    {MarkEntry::DalSegnoAlFine, "D.S. al Fine", true, JumpKind::DalSegnoAlFine},
    {MarkEntry::DalSegnoAlCoda, "D.S. al Coda", true, JumpKind::DalSegnoAlCoda},
    {MarkEntry::DoubleBar, "双纵线 ‖", true},
    {MarkEntry::FinalBar, "终止线", true},
}};

// Ending n is bit n-1 of MeasureMarks::endings: ending 1 is 0x01 and ending 3 is 0x04.
std::uint8_t endingBit(int n) {
    return static_cast<std::uint8_t>(1 << (n - 1));
}

// A range is valid when it is non-empty and lies wholly within the song's measures: 0..2 of a
// three-measure song passes, 2..3 does not.
bool inSong(const SongReading& r, int first, int last) {
    return first >= 0 && first <= last && last < static_cast<int>(r.measures.size());
}

}  // namespace

std::span<const MarkEntryInfo> markEntries() {
    return kEntries;
}

const MarkEntryInfo& markEntryInfo(MarkEntry entry) {
    for (const MarkEntryInfo& info : kEntries) {
        if (info.entry == entry) {
            return info;
        }
    }
    // Every MarkEntry value has a row, so this line is reached only for a value that is none of
    // the enumerators.
    return kEntries.front();
}

namespace {

// Which measure is asked depends on the entry. An ending needs every measure of the range. A jump,
// a repeat end and a bar style are read from the last measure. A repeat start, Segno and Coda are
// read from the first.
bool hasMarkIn(const SongReading& r, int first, int last, MarkEntry entry) {
    if (!inSong(r, first, last)) {
        return false;
    }
    const auto& m = r.measures;
    const MeasureMarks& a = m[static_cast<std::size_t>(first)].marks;
    const MeasureMarks& z = m[static_cast<std::size_t>(last)].marks;
    const MarkEntryInfo& info = markEntryInfo(entry);
    if (const int n = info.ending; n != 0) {
        for (int i = first; i <= last; ++i) {
            if (!m[static_cast<std::size_t>(i)].marks.inEnding(n)) {
                return false;
            }
        }
        return true;
    }
    if (info.jump != JumpKind::None) {
        return z.jump == info.jump;
    }
    switch (entry) {
        case MarkEntry::RepeatStart:
            return a.repeatStart;
        case MarkEntry::RepeatEnd:
            // The pass count tells a plain repeat end from a ×3 one, so a ×3 end does not count as
            // RepeatEnd, and the other way round.
            return z.repeatEnd && z.repeatPasses == kMinRepeatPasses;
        case MarkEntry::RepeatThrice:
            return z.repeatEnd && z.repeatPasses == 3;
        case MarkEntry::RepeatBoth: {
            // The repeat start sits on the following measure. At the song's last measure there is
            // no following measure, and the end alone counts.
            const bool next = last + 1 >= static_cast<int>(m.size()) ||
                              m[static_cast<std::size_t>(last + 1)].marks.repeatStart;
            return z.repeatEnd && next;
        }
        case MarkEntry::Segno:
            return a.segno;
        case MarkEntry::Coda:
            return a.coda;
        case MarkEntry::DoubleBar:
            return z.bar == BarStyle::Double;
        case MarkEntry::FinalBar:
            return z.bar == BarStyle::Final;
        default:
            return false;
    }
}

}  // namespace

bool hasMark(const Song& song, int first, int last, MarkEntry entry) {
    return hasMarkIn(readSong(song), first, last, entry);
}

bool toggleMark(EditContext& ctx, int first, int last, MarkEntry entry) {
    Song& song = ctx.song;
    const SongReading r = readSong(song);
    if (!inSong(r, first, last)) {
        return false;
    }
    // The new state is decided once for the whole range, so a range only partly inside an ending
    // is put wholly into it rather than taken out.
    const bool on = !hasMarkIn(r, first, last, entry);
    const MarkEntryInfo& info = markEntryInfo(entry);
    CellGrid& grid = song.ScoreGrid;
    // Reads the marks from the measure's closing bar, lets change alter them and writes them back
    // whole, so the marks it does not touch stay.
    const auto edit = [&](int index, auto change) {
        const int bar = r.measures[static_cast<std::size_t>(index)].closeBar;
        MeasureMarks marks = readMeasureMarks(grid, bar);
        change(marks);
        writeMeasureMarks(grid, bar, marks);
    };
    if (const int n = info.ending; n != 0) {
        for (int i = first; i <= last; ++i) {
            edit(i, [&](MeasureMarks& m) {
                m.endings = static_cast<std::uint8_t>(on ? m.endings | endingBit(n)
                                                         : m.endings & ~endingBit(n));
            });
        }
    } else if (info.jump != JumpKind::None) {
        // A measure holds a single jump, so turning one on replaces any other jump already on the
        // last measure.
        edit(last, [&](MeasureMarks& m) { m.jump = on ? info.jump : JumpKind::None; });
    } else {
        switch (entry) {
            case MarkEntry::RepeatStart:
                edit(first, [&](MeasureMarks& m) { m.repeatStart = on; });
                break;
            case MarkEntry::RepeatEnd:
            case MarkEntry::RepeatThrice:
                edit(last, [&](MeasureMarks& m) {
                    m.repeatEnd = on;
                    // Turning RepeatEnd on over a ×3 end finds no RepeatEnd because the passes
                    // differ, so it turns the end into a plain one instead of removing it. Turning
                    // either entry off also resets the passes.
                    m.repeatPasses = on && entry == MarkEntry::RepeatThrice ? 3 : kMinRepeatPasses;
                });
                break;
            case MarkEntry::RepeatBoth:
                edit(last, [&](MeasureMarks& m) {
                    m.repeatEnd = on;
                    m.repeatPasses = kMinRepeatPasses;
                });
                // At the song's last measure only the repeat end is written.
                if (last + 1 < static_cast<int>(r.measures.size())) {
                    edit(last + 1, [&](MeasureMarks& m) { m.repeatStart = on; });
                }
                break;
            case MarkEntry::Segno:
                edit(first, [&](MeasureMarks& m) { m.segno = on; });
                break;
            case MarkEntry::Coda:
                edit(first, [&](MeasureMarks& m) { m.coda = on; });
                break;
            case MarkEntry::DoubleBar:
                edit(last,
                     [&](MeasureMarks& m) { m.bar = on ? BarStyle::Double : BarStyle::Plain; });
                break;
            case MarkEntry::FinalBar:
                edit(last,
                     [&](MeasureMarks& m) { m.bar = on ? BarStyle::Final : BarStyle::Plain; });
                break;
            default:
                break;
        }
    }
    ctx.ui.redraw();
    return true;
}

std::optional<MeasureMarks> marksOfMeasure(const Song& song, int index) {
    const SongReading r = readSong(song);
    if (!inSong(r, index, index)) {
        return std::nullopt;
    }
    return r.measures[static_cast<std::size_t>(index)].marks;
}

bool setMarksOfMeasure(EditContext& ctx, int index, const MeasureMarks& marks) {
    const SongReading r = readSong(ctx.song);
    if (!inSong(r, index, index)) {
        return false;
    }
    const MeasureReading& m = r.measures[static_cast<std::size_t>(index)];
    // The length comes from the measure as read, so the length in marks is ignored and a pickup
    // stays as it is.
    MeasureMarks kept = marks;
    kept.length = m.marks.length;
    writeMeasureMarks(ctx.song.ScoreGrid, m.closeBar, kept);
    ctx.ui.redraw();
    return true;
}

std::string markNames(const MeasureMarks& marks) {
    std::vector<std::string_view> names;
    if (marks.repeatStart) {
        names.push_back("反复开始");
    }
    if (marks.segno) {
        names.push_back("Segno");
    }
    if (marks.coda) {
        names.push_back("Coda");
    }
    std::string endings = endingText(marks.endings);
    if (!endings.empty()) {
        names.push_back(endings);
    }
    // times is declared here, like endings, because names holds only views into them until they
    // are joined below.
    std::string times;
    if (marks.repeatEnd) {
        names.push_back("反复结束");
        if (marks.repeatPasses != kMinRepeatPasses) {
            times = "×" + std::to_string(marks.repeatPasses);
            names.push_back(times);
        }
    }
    if (marks.jump != JumpKind::None) {
        names.push_back(jumpText(marks.jump));
    }
    if (marks.bar == BarStyle::Double) {
        names.push_back("双纵线");
    } else if (marks.bar == BarStyle::Final) {
        names.push_back("终止线");
    }
    std::string text;
    for (const std::string_view n : names) {
        if (!text.empty()) {
            text += ' ';
        }
        text += n;
    }
    return text;
}

int pickupUnits(const Song& song) {
    const SongReading r = readSong(song);
    // A pickup is the first measure, so that measure's units are the pickup's length.
    return r.hasPickup ? r.measures.front().units : 0;
}

namespace {

// A cell of a melody-type line and its duration in units. A time of 0 is a cell that takes no
// time, such as an accidental or an instrument mark.
struct TimedCell {
    Cell cell;
    int time = 0;
};

// A beat without a chord of its own on the chord line, a beat on a drum line.
constexpr std::uint8_t kBeatCell = 1;

bool isRestGroupPart(std::uint8_t code) {
    return code == kCodeDot || code == kCodeDash;
}

// The cells of one melody-type line between the bars of a measure, with their times.
std::vector<TimedCell> measureCells(const Song& song, int line, int open, int close) {
    std::vector<TimedCell> cells;
    const CellGrid& grid = song.ScoreGrid;
    const auto cellAt = [&](int c) { return grid.cell(c, line); };
    for (int col = open + 1; col < close; ++col) {
        if (!grid.isEmpty(col, line)) {
            cells.push_back({grid.cell(col, line), melodyCellTime(cellAt, col)});
        }
    }
    return cells;
}

// Rests for a number of units, one for each time code that splitIntoTimeCodes breaks it into.
std::vector<Cell> restsOf(int units) {
    std::vector<Cell> rests;
    for (const std::uint8_t code : splitIntoTimeCodes(units)) {
        rests.push_back(Cell{kCodeRest, code});
    }
    return rests;
}

// The melody-type line's measure with `delta` units of rests taken from (a
// negative delta) or put before (a positive one) its start; nothing when
// notes stand in the way.
std::optional<std::vector<Cell>> reshapeMelody(const std::vector<TimedCell>& cells, int delta) {
    std::vector<Cell> out;
    // Growing the measure only puts rests in front; every old cell follows unchanged.
    if (delta >= 0) {
        out = restsOf(delta);
        for (const TimedCell& c : cells) {
            out.push_back(c.cell);
        }
        return out;
    }
    // Shrinking eats rests from the start, and cut holds the units still to remove. Untimed marks
    // met on the way are kept, while a sharp, flat or natural is dropped. Any other untimed cell,
    // any note and any triplet rest stops the shrink.
    int cut = -delta;
    std::size_t i = 0;
    std::vector<Cell> marks;  // instrument, tempo, volume and octave marks stay
    while (cut > 0 && i < cells.size()) {
        const Cell c = cells[i].cell;
        const std::uint8_t code = cellCode(c.note);
        if (cells[i].time == 0) {
            if (code >= kCodeInstrumentMark && code <= kCodeOctaveMark) {
                marks.push_back(c);
            } else if (code != kCodeSharp && code != kCodeFlat && code != kCodeNatural) {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        if (code != kCodeRest || (c.note & kFlagTriplet) != 0) {
            return std::nullopt;
        }
        // A rest with the dots and dashes after it is taken as one.
        int group = cells[i].time;
        std::size_t j = i + 1;
        while (j < cells.size() && isRestGroupPart(cellCode(cells[j].cell.note))) {
            group += cells[j].time;
            ++j;
        }
        i = j;
        // For example, with cut at 48, a rest group of 96 units leaves 48 units, which are written
        // back as rests, and cut ends at 0.
        if (group <= cut) {
            cut -= group;
        } else {
            for (const Cell& r : restsOf(group - cut)) {
                out.push_back(r);
            }
            cut = 0;
        }
    }
    // Running out of cells before cut reaches 0 means the measure does not start with enough
    // rests.
    if (cut > 0) {
        return std::nullopt;
    }
    // The kept marks go before the rests that remain, so they still open the measure.
    out.insert(out.begin(), marks.begin(), marks.end());
    for (; i < cells.size(); ++i) {
        out.push_back(cells[i].cell);
    }
    return out;
}

// A chord or drum line's measure with as many beats as `units` need.
std::vector<Cell> reshapeBeats(const Song& song, int line, int open, int close, int units) {
    std::vector<Cell> cells;
    for (int col = open + 1; col < close; ++col) {
        const Cell c = song.ScoreGrid.cell(col, line);
        if (!c.empty() && c.note != kCodeBar) {
            cells.push_back(c);
        }
    }
    // There is one beat cell per started 96 units, rounded up: 144 units need 2 beats and 96 need
    // 1.
    const auto beats = static_cast<std::size_t>((units + 95) / 96);
    if (cells.size() > beats) {
        const std::size_t drop = cells.size() - beats;
        Cell carried;
        for (std::size_t k = 0; k < drop; ++k) {
            // carried ends up as the last dropped cell that is more than a plain beat, for example
            // a chord written on a dropped beat.
            if (cells[k].note != kBeatCell || cells[k].attr != 0) {
                carried = cells[k];
            }
        }
        cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(drop));
        // What the first beats started still starts the measure.
        if (!carried.empty() && cells.front().note == kBeatCell && cells.front().attr == 0) {
            cells.front() = carried;
        }
    } else {
        // Growing puts plain beats in front of the existing cells.
        cells.insert(cells.begin(), beats - cells.size(), Cell{kBeatCell, 0});
    }
    return cells;
}

}  // namespace

bool setPickup(EditContext& ctx, int units) {
    Song& song = ctx.song;
    const int full = measureUnits(song.SongHeader.TimeSignature);
    // The chord and drum lines' last beat of the pickup is one rest of its own
    // value, so what it leaves of a beat is a quarter, an eighth, a 16th or a 32nd.
    const int lastBeat = units - (units - 1) / 96 * 96;
    // For example, 144 gives a lastBeat of 48 and 96 gives 96, so both pass; 36 gives 36 and is
    // refused.
    const bool oneRest = lastBeat == 96 || lastBeat == 48 || lastBeat == 24 || lastBeat == 12;
    // A pickup must be shorter than a full measure. A length of 0 asks for the whole measure back
    // and skips the beat check.
    if (units < 0 || units >= full || (units != 0 && !oneRest)) {
        ctx.ui.showMessage(kPickupLengthMessage, kEditorTitle);
        return false;
    }
    // An empty song needs nothing for 0; for any other length, extendScore is asked to add a
    // measure to shorten.
    if (measureCount(song) == 0) {
        if (units == 0) {
            return true;
        }
        if (!extendScore(ctx)) {
            return false;
        }
    }
    const SongReading r = readSong(song);
    const MeasureReading first = r.measures.front();
    const int target = units == 0 ? full : units;
    // delta is positive when the first measure grows and negative when it shrinks: a target of 96
    // from a 384-unit first measure gives -288.
    const int delta = target - first.units;
    if (delta == 0) {
        return true;
    }

    // Every line is reshaped into lines before the block is built, so a refusal from reshapeMelody
    // comes before the measure is written.
    std::array<std::vector<Cell>, kLines> lines;
    std::size_t widest = 0;
    for (int line = 0; line < kLines; ++line) {
        const track& t = song.Tracks[static_cast<std::size_t>(line)];
        if (song.ScoreGrid.note(first.closeBar, line) != kCodeBar) {
            continue;  // a line that holds nothing
        }
        std::vector<Cell>& out = lines[static_cast<std::size_t>(line)];
        if (isBeatKind(t.shuxing)) {
            out = reshapeBeats(song, line, first.openBar, first.closeBar, target);
        } else {
            auto reshaped =
                reshapeMelody(measureCells(song, line, first.openBar, first.closeBar), delta);
            if (!reshaped) {
                ctx.ui.showMessage(kPickupNotesMessage, kEditorTitle);
                return false;
            }
            out = std::move(*reshaped);
        }
        widest = std::max(widest, out.size());
    }

    MeasureBlock block;
    block.TimeSignature = song.SongHeader.TimeSignature;
    block.measures = 1;
    // The block is one column wider than the longest line, to hold the closing bar.
    block.width = static_cast<int>(widest) + 1;
    block.cells.resize(static_cast<std::size_t>(block.width) * kLines);
    for (int line = 0; line < kLines; ++line) {
        const auto l = static_cast<std::size_t>(line);
        for (std::size_t k = 0; k < lines[l].size(); ++k) {
            // Cells are stored column by column, kLines to a column, so cell k of line l sits at k
            // * kLines + l.
            block.cells[k * kLines + l] = lines[l][k];
        }
        block.cells[static_cast<std::size_t>(block.width - 1) * kLines + l] =
            song.ScoreGrid.cell(first.closeBar, line);
        block.beatLines[l] = isBeatKind(song.Tracks[l].shuxing);
        if (lineRole(song.Tracks[l].shuxing) == LineRole::Lyrics) {
            // The lyrics keep their characters from the measure's first column on, cut or filled
            // with full-width spaces to the new width. They do not shift with the notes.
            std::u32string text = song.Tracks[l].geci.substr(
                std::min<std::size_t>(song.Tracks[l].geci.size(),
                                      static_cast<std::size_t>(first.openBar + 1)),
                static_cast<std::size_t>(first.closeBar - first.openBar));
            text.resize(static_cast<std::size_t>(block.width), U'\u3000');
            block.lyrics[l] = std::move(text);
        }
    }
    // The bar cells carry the measure's marks; only its length changes.
    Cell& lengthCell = block.cells[static_cast<std::size_t>(block.width - 1) * kLines + kChordLine];
    // A length of 0 clears the length plane to 0.
    lengthCell.marks[kLengthMarkPlane] = static_cast<std::uint8_t>(units / kLengthStep);

    // The block takes the first measure's place; relayout and redraw follow only on a Done result.
    if (replaceMeasures(ctx, MeasureRange{1, 1}, block) != MeasureEditResult::Done) {
        return false;
    }
    RelayoutMeasure(ctx, 0, static_cast<std::int16_t>(block.width - 1));
    ctx.ui.redraw();
    return true;
}

}  // namespace lumora
