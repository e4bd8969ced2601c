#include "harmony/HexianLayout.h"

#include <algorithm>

#include "harmony/KeyChordCodes.h"
#include "model/LineKinds.h"
#include "model/Song.h"

namespace lumora {

void copyHexianLayout(Song& song, int line) {
    if (!isLine(line)) {
        return;
    }
    CellGrid& grid = song.ScoreGrid;
    const int last = std::min<int>(song.SongHeader.EndColumn, kLastColumn);
    for (int col = 0; col <= last; ++col) {
        const Cell chord = grid.cell(col, kChordLine);
        const bool beat = chord.note > kLastNonChordValue || chord.attr != 0;
        grid.setCell(col, line, beat ? Cell{kCodeRest, 0} : chord);
    }
}

}  // namespace lumora
