#pragma once

#include "editing/ToolState.h"

namespace lumora {

struct Song;

// Keys that move the edit cursor without writing.
enum class CursorMove { Left, Right, Up, Down, Home, End, SongStart, SongEnd };

// A cell of the score by its line and absolute column.
struct CursorCell {
    int line = 0;
    int column = 0;

    friend bool operator==(const CursorCell&, const CursorCell&) = default;
};

// Where a cursor key takes the cursor. Left and Right go to the previous or
// next cell of the line that holds a character, passing over bar lines (a line
// with no characters at all follows the main melody's); Up and Down to the
// neighbouring line in the same column; Home and End to the first and last
// column of the measure; SongStart to the first column of the first measure and
// SongEnd to the column after the last bar, where the song ends. The cursor
// stays where it is when there is nowhere to go.
CursorCell moveEditCursor(const Song& song, CursorCell from, CursorMove move);

// The measure (from 1) and the beat within it (from 1) of a column, counted on
// the main melody. Both are 0 at or past the song's last bar line.
struct MeasureBeat {
    int measure = 0;
    int beat = 0;

    friend bool operator==(const MeasureBeat&, const MeasureBeat&) = default;
};
MeasureBeat measureBeatOf(const Song& song, int column);

}  // namespace lumora
