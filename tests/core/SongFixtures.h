#pragma once

#include <initializer_list>

#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"

namespace lumora::test {

// The song every start-up creates.
inline Song startUpSong() {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    return song;
}

// Appends a measure of quarter rests on every line, laid out as the editor
// lays out a fresh measure: one column per beat and a spacing column, then the bar.
inline void appendRestMeasure(Song& song, int beats = 4) {
    const int start = song.SongHeader.EndColumn;
    for (int line = 0; line < kLines; ++line) {
        for (int beat = 0; beat < beats; ++beat) {
            song.ScoreGrid.note(start + 2 * beat, line) = kCodeRest;
        }
        song.ScoreGrid.note(start + 2 * beats, line) = kCodeBar;
    }
    song.SongHeader.EndColumn = static_cast<std::int16_t>(start + 2 * beats + 1);
}

inline void setCell(Song& song, int line, int col, std::uint8_t note, std::uint8_t attr = 0) {
    song.ScoreGrid.note(col, line) = note;
    song.ScoreGrid.attr(col, line) = attr;
}

}  // namespace lumora::test
