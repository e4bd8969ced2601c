#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/LineKinds.h"
#include "model/Song.h"
#include "model/SongLifecycle.h"
#include "model/UiHost.h"
#include "score/NoteMarks.h"

namespace lumora::bench {

// A song of 1000 measures of four quarters (nine columns a measure) on the main melody and a
// second melody, with lyrics under the main melody. `marks` says which marks every note
// carries: kMarksOver the six kinds in turn; kMarksUnder a dynamic on each first beat and a
// crescendo or diminuendo from each third beat; kMarkedSlurs the notes slurred in pairs.
inline constexpr int kMarkedMeasures = 1000;
inline constexpr int kMarkedMeasureWidth = 9;
inline constexpr int kMarksOver = 1;
inline constexpr int kMarksUnder = 2;
inline constexpr int kMarkedSlurs = 4;
inline constexpr int kEveryMark = kMarksOver | kMarksUnder | kMarkedSlurs;

inline Song markedSong(int marks) {
    Song song;
    RecordingUiHost ui;
    InitSong(song, ui);
    song.SongHeader.Title = "记号";
    CellGrid& grid = song.ScoreGrid;
    constexpr std::array<int, 4> kDegrees = {1, 3, 5, 6};
    constexpr std::array<int, 2> kMelodies = {kMainMelodyLine, 3};
    song.Tracks[kMainMelodyLine].shuxing = kKindMainMelody;
    song.Tracks[3].shuxing = kKindMelody;
    song.Tracks[2].shuxing = kKindLyrics;
    int note = 0;
    for (const int line : kMelodies) {
        for (int m = 0; m < kMarkedMeasures; ++m) {
            const int bar = m * kMarkedMeasureWidth;
            grid.setCell(bar, line, Cell{kCodeBar, 0});
            for (int beat = 0; beat < 4; ++beat, ++note) {
                const int col = bar + 1 + 2 * beat;
                const int degree = kDegrees[static_cast<std::size_t>((m + beat + line) % 4)];
                const bool slurred = (marks & kMarkedSlurs) != 0 && beat % 2 == 0;
                grid.setCell(
                    col, line,
                    Cell{static_cast<std::uint8_t>((degree + 1) | (slurred ? kFlagTie : 0)), 0});
                NoteMarks nm;
                nm.set(noteMarkAt(note % kNoteMarkKinds), (marks & kMarksOver) != 0);
                if (beat == 0 && (marks & kMarksUnder) != 0) {
                    nm.dynamic = static_cast<Dynamic>(1 + m % (kDynamics - 1));
                }
                if (beat == 2 && (marks & kMarksUnder) != 0) {
                    nm.hairpin = m % 2 == 0 ? Hairpin::Crescendo : Hairpin::Diminuendo;
                }
                writeNoteMarks(grid, col, line, nm);
            }
        }
        grid.setCell(kMarkedMeasures * kMarkedMeasureWidth, line, Cell{kCodeBar, 0});
    }
    song.SongHeader.EndColumn =
        static_cast<std::int16_t>(kMarkedMeasures * kMarkedMeasureWidth + 1);
    const std::u32string words = U"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少";
    std::u32string& geci = song.Tracks[2].geci;
    for (int col = 0; col <= song.SongHeader.EndColumn; ++col) {
        geci.push_back(col % 2 == 1 ? words[static_cast<std::size_t>(col) % words.size()]
                                    : U'\u3000');
    }
    return song;
}

}  // namespace lumora::bench
