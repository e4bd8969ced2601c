#pragma once

#include "view/SheetCanvas.h"
#include "view/SheetLayout.h"
#include "view/SheetStyle.h"

namespace lumora {

struct Song;

namespace sheet {
inline constexpr double kDynamicPoints = 11.0;
inline constexpr SheetFont kDynamicFont{SheetFace::Italic, kDynamicPoints};
inline constexpr SheetFont kTrillFont{SheetFace::Italic, 10.0};
inline constexpr double kDynamicDescent = 0.24;  // of the face's size, below the baseline
}  // namespace sheet

// The top of the marks stacked over the note at col, as an offset from the digits' baseline
// (downwards positive): over its octave dots, and over the arc of a tie or slur that touches it.
// 0 when the note has no mark over it.
double sheetMarksTop(const Song& song, int line, int col, const MelodyRowMetrics& m);

// The room a melody row needs under its notes for the dynamics and hairpins that reach into
// columns first..last: none when there are none.
double sheetDynamicsRoom(const Song& song, int line, int first, int last);

// The marks of the notes of a melody row in one system: those over each note, the breath marks,
// and the dynamics and hairpins in the room at the foot of the row.
void paintSheetNoteMarks(const Song& song, const SheetMetrics& metrics, const SheetSystem& system,
                         const SheetRow& row, SheetCanvas& canvas);

}  // namespace lumora
