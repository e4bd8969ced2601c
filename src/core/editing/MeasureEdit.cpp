#include "editing/MeasureEdit.h"

#include <algorithm>
#include <iterator>

#include "editing/EditContext.h"
#include "editing/GraceFollow.h"
#include "editing/LyricsFlowCommand.h"
#include "editing/MeasureLayout.h"
#include "editing/NoteWriter.h"
#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/UiHost.h"
#include "playback/PlaybackState.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

LineRole roleOf(const Song& song, int line) {
    return lineRole(song.Tracks[static_cast<std::size_t>(line)].shuxing);
}

bool isMelodyType(LineRole role) {
    return role == LineRole::MainMelody || role == LineRole::Melody;
}

bool isBeatLine(const Song& song, int line) {
    return isBeatKind(song.Tracks[static_cast<std::size_t>(line)].shuxing);
}

bool isNoteOrRest(std::uint8_t code) {
    return code >= kCodeRest && code <= 8;
}

// A block as copyMeasures and emptyMeasures make it: at least one measure,
// all its cells, and its closing bar last.
bool isWholeBlock(const MeasureBlock& block) {
    return block.measures > 0 && block.width > 0 &&
           block.cells.size() == static_cast<std::size_t>(block.width) * kLines &&
           block.cell(block.width - 1, kMainMelodyLine).note == kCodeBar;
}

// The part [from, from + count) of a line's lyrics, filled up with fillers
// where the lyrics end early.
std::u32string lyricsSlice(const std::u32string& geci, int from, int count) {
    std::u32string slice;
    if (static_cast<std::size_t>(from) < geci.size()) {
        slice = geci.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
    }
    slice += FullWidthSpaces(count - static_cast<int>(slice.size()));
    return slice;
}

// Lyrics of lyrics lines are one character per column and one more; an older
// file may hold fewer, which are filled up before columns come or go.
void padLyrics(std::u32string& geci, int endColumn) {
    geci += FullWidthSpaces(endColumn + 1 - static_cast<int>(geci.size()));
}

// Where a column of the play state stands after the columns [from, from + removed)
// made way for `inserted` new ones: a column inside the removed ones goes to
// the bar before them, one after them moves by the difference.
std::int16_t followColumn(int col, int from, int removed, int inserted, int endColumn) {
    if (col >= from + removed) {
        col += inserted - removed;
    } else if (col >= from && removed > 0) {
        col = from - 1;
    }
    return static_cast<std::int16_t>(std::clamp(col, 0, std::max(0, endColumn - 1)));
}

// Removes the measures' columns [from, from + width) from every line and the
// lyrics; ties that led into them from before are dropped.
void removeColumns(Song& song, int from, int width) {
    CellGrid& grid = song.ScoreGrid;
    const int end = song.SongHeader.EndColumn;
    for (int line = 0; line < kLines; ++line) {
        if (!isMelodyType(roleOf(song, line))) {
            continue;
        }
        for (int col = from - 2; col >= 0; --col) {
            const std::uint8_t note = grid.note(col, line);
            if (!isNoteOrRest(cellCode(note))) {
                continue;
            }
            if ((note & kFlagTie) != 0) {
                const int next = song.Tracks[static_cast<std::size_t>(line)].nextYin(
                    song, static_cast<std::int16_t>(col));
                if (next >= from && next < from + width) {
                    grid.note(col, line) = static_cast<std::uint8_t>(note & ~kFlagTie);
                }
            }
            break;
        }
    }
    grid.moveColumns(from + width, from, end - (from + width));
    grid.clearColumns(end - width, width);
    for (int line = 0; line < kLines; ++line) {
        if (roleOf(song, line) != LineRole::Lyrics) {
            continue;
        }
        std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
        padLyrics(geci, end);
        geci.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(width));
    }
    moveSyllables(song.Extras, from + width, -width);
    moveGraces(song.Extras, from + width, -width);
    song.SongHeader.EndColumn = static_cast<std::int16_t>(end - width);
}

// Opens a gap at column `at` on every line and puts the block's columns into it.
void insertColumns(Song& song, int at, const MeasureBlock& block) {
    CellGrid& grid = song.ScoreGrid;
    const int end = song.SongHeader.EndColumn;
    grid.moveColumns(at, at + block.width, end - at);
    for (int col = 0; col < block.width; ++col) {
        for (int line = 0; line < kLines; ++line) {
            grid.setCell(at + col, line, block.cell(col, line));
        }
    }
    for (int line = 0; line < kLines; ++line) {
        if (roleOf(song, line) != LineRole::Lyrics) {
            continue;
        }
        std::u32string& geci = song.Tracks[static_cast<std::size_t>(line)].geci;
        padLyrics(geci, end);
        geci.insert(static_cast<std::size_t>(at),
                    lyricsSlice(block.lyrics[static_cast<std::size_t>(line)], 0, block.width));
    }
    moveSyllables(song.Extras, at, block.width);
    moveGraces(song.Extras, at, block.width);
    for (int line = 0; line < kLines; ++line) {
        for (const auto& [col, graces] : block.graces[static_cast<std::size_t>(line)]) {
            // Only a note that came in with its flag takes its grace notes.
            if (carriesNoteMarks(grid.note(at + col, line)) &&
                readNoteMarks(grid, at + col, line).graces) {
                song.Extras.graces[static_cast<std::size_t>(line)][at + col] = graces;
            }
        }
    }
    for (int line = 0; line < kLines; ++line) {
        if (roleOf(song, line) != LineRole::Lyrics) {
            continue;
        }
        for (const auto& [col, syllable] : block.syllables[static_cast<std::size_t>(line)]) {
            song.Extras.syllables[static_cast<std::size_t>(line)][at + col] = syllable;
        }
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(end + block.width);
}

// The lines of the song whose cells the block holds under the other timing rule.
std::vector<int> otherRuleLines(const Song& song, const MeasureBlock& block) {
    std::vector<int> lines;
    for (int line = 0; line < kLines; ++line) {
        if (block.beatLines[static_cast<std::size_t>(line)] != isBeatLine(song, line)) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Gives the lines of the other rule the empty measure's beats in the block's
// measures, now at columns [at, at + width), and lays those measures out
// again, last first so that the columns before them stay where they are.
void emptyOtherRuleLines(EditContext& ctx, int at, int width, const std::vector<int>& lines) {
    if (lines.empty()) {
        return;
    }
    Song& song = ctx.song;
    CellGrid& grid = song.ScoreGrid;
    const int beats = measureUnits(song.SongHeader.TimeSignature) / 96;
    std::vector<int> closing;
    for (int col = at; col < at + width; ++col) {
        if (grid.note(col, kMainMelodyLine) == kCodeBar) {
            closing.push_back(col);
        }
    }
    int opening = at - 1;
    for (const int bar : closing) {
        // A pickup (a measure with a length of its own) gets as many beats as
        // it starts, the last one a rest of what it has left.
        const int length = readMeasureMarks(grid, bar).length;
        const int measureBeats = length > 0 ? (length + 95) / 96 : beats;
        for (const int line : lines) {
            for (int col = opening + 1; col < bar; ++col) {
                grid.setCell(col, line, Cell{});
            }
            for (int beat = 0; beat < measureBeats && opening + 1 + 2 * beat < bar; ++beat) {
                const int left = length > 0 ? length - 96 * beat : 96;
                const std::vector<std::uint8_t> code = splitIntoTimeCodes(std::min(left, 96));
                const bool beatLine = isBeatLine(song, line);
                grid.setCell(opening + 1 + 2 * beat, line,
                             Cell{kCodeRest, beatLine || code.empty() ? std::uint8_t{0} : code[0]});
            }
        }
        opening = bar;
    }
    for (auto bar = closing.rbegin(); bar != closing.rend(); ++bar) {
        const auto previous = std::next(bar);
        const int begin = previous == closing.rend() ? at - 1 : *previous;
        RelayoutMeasure(ctx, static_cast<std::int16_t>(begin), static_cast<std::int16_t>(*bar - 1));
    }
}

// After a change of the columns [from, from + removed) into `inserted` new
// ones: every player starts over and the screen follows the new length.
void finishChange(EditContext& ctx, int from, int removed, int inserted) {
    Song& song = ctx.song;
    PlaybackState& playback = ctx.playback;
    const int end = song.SongHeader.EndColumn;
    playback.TrackPlayState.fill(-1);
    song.ScanColumn.fill(0);
    playback.PlayColumn = followColumn(playback.PlayColumn, from, removed, inserted, end);
    playback.ResumeColumn = followColumn(playback.ResumeColumn, from, removed, inserted, end);
    ctx.ui.setScrollMax(song.SongHeader.EndColumn);
    ctx.ui.redraw();
}

// The checks a block must pass before it goes into the song, which loses
// `removed` columns on the way.
MeasureEditResult checkBlock(EditContext& ctx, const MeasureBlock& block, int removed) {
    const SongHeaderRecord& header = ctx.song.SongHeader;
    if (block.TimeSignature != header.TimeSignature) {
        ctx.ui.showMessage(kOtherTimeBlockMessage, kEditorTitle);
        return MeasureEditResult::OtherTime;
    }
    if (header.EndColumn - removed + block.width > kLastColumn) {
        ctx.ui.showMessage(kSongTooLongMessage, kEditorTitle);
        return MeasureEditResult::TooLong;
    }
    return MeasureEditResult::Done;
}

}  // namespace

std::vector<std::int16_t> barColumns(const Song& song) {
    std::vector<std::int16_t> bars;
    const int end = std::min<int>(song.SongHeader.EndColumn, kColumns);
    for (int col = 0; col < end; ++col) {
        if (song.ScoreGrid.note(col, kMainMelodyLine) == kCodeBar) {
            bars.push_back(static_cast<std::int16_t>(col));
        }
    }
    return bars;
}

int measureCount(const Song& song) {
    return std::max(0, static_cast<int>(barColumns(song).size()) - 1);
}

int measureAt(const Song& song, int col) {
    if (!isColumn(col)) {
        return 0;
    }
    const std::vector<std::int16_t> bars = barColumns(song);
    // The bars at or before col; the last of them opens col's measure.
    const auto opening = std::upper_bound(bars.begin(), bars.end(), col);
    if (opening == bars.begin() || opening == bars.end()) {
        return 0;
    }
    return static_cast<int>(opening - bars.begin());
}

bool isMeasureRange(const Song& song, MeasureRange range) {
    return range.first >= 1 && range.first <= range.last && range.last <= measureCount(song);
}

std::optional<MeasureBlock> copyMeasures(const Song& song, MeasureRange range) {
    const std::vector<std::int16_t> bars = barColumns(song);
    if (range.first < 1 || range.first > range.last ||
        range.last >= static_cast<int>(bars.size())) {
        return std::nullopt;
    }
    const int from = bars[static_cast<std::size_t>(range.first - 1)] + 1;
    const int to = bars[static_cast<std::size_t>(range.last)];
    MeasureBlock block;
    block.TimeSignature = song.SongHeader.TimeSignature;
    block.measures = range.count();
    block.width = to - from + 1;
    block.cells.reserve(static_cast<std::size_t>(block.width) * kLines);
    for (int col = from; col <= to; ++col) {
        for (int line = 0; line < kLines; ++line) {
            block.cells.push_back(song.ScoreGrid.cell(col, line));
        }
    }
    for (int line = 0; line < kLines; ++line) {
        if (roleOf(song, line) == LineRole::Lyrics) {
            block.lyrics[static_cast<std::size_t>(line)] =
                lyricsSlice(song.Tracks[static_cast<std::size_t>(line)].geci, from, block.width);
            const LineSyllables& syllables = song.Extras.syllables[static_cast<std::size_t>(line)];
            for (auto it = syllables.lower_bound(from); it != syllables.upper_bound(to); ++it) {
                block.syllables[static_cast<std::size_t>(line)][it->first - from] = it->second;
            }
        }
        block.beatLines[static_cast<std::size_t>(line)] = isBeatLine(song, line);
        const LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
        for (auto it = graces.lower_bound(from); it != graces.upper_bound(to); ++it) {
            block.graces[static_cast<std::size_t>(line)][it->first - from] = it->second;
        }
    }
    return block;
}

MeasureBlock emptyMeasures(const Song& song, int measures) {
    MeasureBlock block;
    block.TimeSignature = song.SongHeader.TimeSignature;
    const int width = measureTemplateWidth(block.TimeSignature);
    if (measures <= 0 || width == 0) {
        return block;
    }
    // No song holds more measures than it has columns; more would only be refused.
    measures = std::min(measures, kColumns);
    block.measures = measures;
    block.width = measures * width;
    block.cells.resize(static_cast<std::size_t>(block.width) * kLines);
    for (int col = 0; col < block.width; ++col) {
        const int offset = col % width;
        const Cell cell = offset == width - 1 ? Cell{kCodeBar, 0}
                          : offset % 2 == 0   ? Cell{kCodeRest, 0}
                                              : Cell{};
        std::fill_n(block.cells.begin() + static_cast<std::ptrdiff_t>(col) * kLines, kLines, cell);
    }
    for (int line = 0; line < kLines; ++line) {
        if (roleOf(song, line) == LineRole::Lyrics) {
            block.lyrics[static_cast<std::size_t>(line)] = FullWidthSpaces(block.width);
        }
        block.beatLines[static_cast<std::size_t>(line)] = isBeatLine(song, line);
    }
    return block;
}

MeasureEditResult insertMeasures(EditContext& ctx, int before, const MeasureBlock& block) {
    const std::vector<std::int16_t> bars = barColumns(ctx.song);
    if (!isWholeBlock(block) || before < 1 || before >= static_cast<int>(bars.size()) + 1) {
        return MeasureEditResult::BadRange;
    }
    if (const MeasureEditResult checked = checkBlock(ctx, block, 0);
        checked != MeasureEditResult::Done) {
        return checked;
    }
    const int at = bars[static_cast<std::size_t>(before - 1)] + 1;
    const std::vector<int> otherRule = otherRuleLines(ctx.song, block);
    insertColumns(ctx.song, at, block);
    const int oldEnd = ctx.song.SongHeader.EndColumn;
    emptyOtherRuleLines(ctx, at, block.width, otherRule);
    finishChange(ctx, at, 0, block.width + ctx.song.SongHeader.EndColumn - oldEnd);
    return MeasureEditResult::Done;
}

MeasureEditResult deleteMeasures(EditContext& ctx, MeasureRange range) {
    const std::vector<std::int16_t> bars = barColumns(ctx.song);
    if (range.first < 1 || range.first > range.last ||
        range.last >= static_cast<int>(bars.size())) {
        return MeasureEditResult::BadRange;
    }
    const int from = bars[static_cast<std::size_t>(range.first - 1)] + 1;
    const int width = bars[static_cast<std::size_t>(range.last)] - from + 1;
    removeColumns(ctx.song, from, width);
    finishChange(ctx, from, width, 0);
    return MeasureEditResult::Done;
}

MeasureEditResult replaceMeasures(EditContext& ctx, MeasureRange range, const MeasureBlock& block) {
    const std::vector<std::int16_t> bars = barColumns(ctx.song);
    if (!isWholeBlock(block) || range.first < 1 || range.first > range.last ||
        range.last >= static_cast<int>(bars.size())) {
        return MeasureEditResult::BadRange;
    }
    const int from = bars[static_cast<std::size_t>(range.first - 1)] + 1;
    const int width = bars[static_cast<std::size_t>(range.last)] - from + 1;
    if (const MeasureEditResult checked = checkBlock(ctx, block, width);
        checked != MeasureEditResult::Done) {
        return checked;
    }
    const std::vector<int> otherRule = otherRuleLines(ctx.song, block);
    removeColumns(ctx.song, from, width);
    insertColumns(ctx.song, from, block);
    const int oldEnd = ctx.song.SongHeader.EndColumn;
    emptyOtherRuleLines(ctx, from, block.width, otherRule);
    finishChange(ctx, from, width, block.width + ctx.song.SongHeader.EndColumn - oldEnd);
    return MeasureEditResult::Done;
}

}  // namespace lumora
