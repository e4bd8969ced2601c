#pragma once

#include "view/SheetCanvas.h"
#include "view/SheetLayout.h"
#include "view/SheetStyle.h"

namespace lumora {

struct Song;

// The top of the grace notes before the note at col, as an offset from the digits' baseline
// (downwards positive): 0 when it has none.
double sheetGracesTop(const Song& song, int line, int col, const MelodyRowMetrics& m);

// How far the grace notes before the note at col reach left of its digit's ink: 0 when it has
// none.
double sheetGracesWidth(const Song& song, int line, int col, const SheetMetrics& metrics);

// The grace notes of the notes of a melody row in one system.
void paintSheetGraceNotes(const Song& song, const SheetMetrics& metrics, const SheetSystem& system,
                          const SheetRow& row, SheetCanvas& canvas);

}  // namespace lumora
