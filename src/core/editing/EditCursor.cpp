/*
 * Moves the edit cursor over the score grid and finds the measure and beat of a column, both by
 * reading characters and bar lines in ScoreGrid. Left and Right skip to cells that hold a
 * character on the cursor's line, or on the main melody when that line has none. Measure and beat
 * are counted on the main melody line only.
 */
#include "editing/EditCursor.h"

#include <algorithm>

#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/Song.h"

namespace lumora {

namespace {

constexpr int kMainMelody = 1;
constexpr int kBeatUnits = 96;

// Chord and drum lines keep whole bytes; melody-type lines carry flags.
bool isBar(const Song& song, int line, std::uint8_t note) {
    const bool whole =
        line == 0 || song.Tracks[static_cast<std::size_t>(line)].shuxing == kKindDrums;
    return (whole ? note : cellCode(note)) == kCodeBar;
}

bool holdsCharacter(const Song& song, int line, int column) {
    const std::uint8_t note = song.ScoreGrid.note(column, line);
    return note != 0 && !isBar(song, line, note);
}

// The last column the cursor walks over: the song's end, within the grid.
int lastColumn(const Song& song) {
    return std::clamp(static_cast<int>(song.SongHeader.EndColumn), 0, kLastColumn);
}

bool lineHasCharacters(const Song& song, int line) {
    const int last = lastColumn(song);
    for (int c = 0; c <= last; ++c) {
        if (holdsCharacter(song, line, c)) {
            return true;
        }
    }
    return false;
}

int stepToCharacter(const Song& song, int line, int from, int step) {
    const int last = lastColumn(song);
    // The search starts one step away and stops at column 0 or at lastColumn; when no character is
    // found the cursor keeps its column.
    for (int c = from + step; c >= 0 && c <= last; c += step) {
        if (holdsCharacter(song, line, c)) {
            return c;
        }
    }
    return from;
}

}  // namespace

CursorCell moveEditCursor(const Song& song, CursorCell from, CursorMove move) {
    CursorCell to = from;
    to.line = std::clamp(from.line, 0, kLines - 1);
    to.column = std::clamp(from.column, 0, kLastColumn);
    const int guide = lineHasCharacters(song, to.line) ? to.line : kMainMelody;
    switch (move) {
        case CursorMove::Left:
            to.column = stepToCharacter(song, guide, to.column, -1);
            break;
        case CursorMove::Right:
            to.column = stepToCharacter(song, guide, to.column, +1);
            break;
        case CursorMove::Up:
            to.line = std::max(0, to.line - 1);
            break;
        case CursorMove::Down:
            to.line = std::min(kLines - 1, to.line + 1);
            break;
        case CursorMove::SongStart:
            to.column = std::min(1, lastColumn(song));
            break;
        case CursorMove::SongEnd:
            to.column = lastColumn(song);
            break;
        case CursorMove::Home:
        case CursorMove::End: {
            // Home and End both measure on the main melody line, whatever line the cursor is on.
            if (to.column >= song.SongHeader.EndColumn - 1) {
                break;  // past the last bar there is no measure
            }
            const track& t = song.Tracks[kMainMelody];
            const auto col = static_cast<std::int16_t>(to.column);
            to.column = move == CursorMove::Home ? t.getXiaoJieBegin(song, col) + 1
                                                 : t.getXiaoJieEnd(song, col);
            break;
        }
    }
    return to;
}

MeasureBeat measureBeatOf(const Song& song, int column) {
    if (column < 0 || column >= song.SongHeader.EndColumn - 1) {
        return {};
    }
    MeasureBeat place;
    int opening = 0;
    // Each bar at or before the column opens a measure, so a column that holds a bar line counts
    // as beat 1 of the measure it opens.
    for (int c = 0; c <= column; ++c) {
        if (isBar(song, kMainMelody, song.ScoreGrid.note(c, kMainMelody))) {
            ++place.measure;
            opening = c;
        }
    }
    if (place.measure == 0) {
        return {};
    }
    const auto cellAt = [&](int c) {
        return Cell{song.ScoreGrid.note(c, kMainMelody), song.ScoreGrid.attr(c, kMainMelody)};
    };
    // An empty column stands within the time of the character before it.
    int at = column;
    while (at > opening + 1 && song.ScoreGrid.note(at, kMainMelody) == 0) {
        --at;
    }
    int units = 0;
    // Only characters before at are summed, so the beat is where the covering character starts.
    // After three 96-unit quarter notes the fourth lies at 288 units, and 1 + 288 / 96 gives beat
    // 4.
    for (int c = opening + 1; c < at; ++c) {
        units += melodyCellTime(cellAt, c);
    }
    place.beat = 1 + units / kBeatUnits;
    return place;
}

}  // namespace lumora
