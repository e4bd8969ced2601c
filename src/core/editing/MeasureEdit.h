#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/CellGrid.h"
#include "model/SongExtras.h"
#include "model/SongHeader.h"

namespace lumora {

struct Song;
struct EditContext;

inline constexpr char kOtherTimeBlockMessage[] = "剪贴板中的小节节拍不同，不能粘贴。";

// Measures first..last of a song, counted from 1, both included.
struct MeasureRange {
    int first = 0;
    int last = 0;

    int count() const { return last - first + 1; }
    friend bool operator==(const MeasureRange&, const MeasureRange&) = default;
};

// The bar columns of the song on the main melody, in order: measure m opens at
// bars[m - 1] and closes at bars[m]. The empty song has the single bar {0}.
std::vector<std::int16_t> barColumns(const Song& song);
// Number of measures: barColumns(song).size() - 1.
int measureCount(const Song& song);
// The measure (from 1) that holds column col; a bar column belongs to the
// measure it opens. 0 at or past the song's last bar, or for a column outside the grid.
int measureAt(const Song& song, int col);
// The range of measures lies inside the song.
bool isMeasureRange(const Song& song, MeasureRange range);

// Measures lifted out of a song, all 21 lines: the columns after the first
// measure's opening bar up to and including the last measure's closing bar.
struct MeasureBlock {
    std::int16_t TimeSignature = kTime44;
    int measures = 0;
    int width = 0;  // columns the block takes
    std::vector<Cell>
        cells;  // width * kLines cells, column after column: cells[col * kLines + line]
    // For each line that is a lyrics line where the block was copied: the
    // lyrics of the block's columns (width characters). Empty for other lines.
    std::array<std::u32string, kLines> lyrics;
    // Lines that held chords or drums where the block was copied: their cells
    // last one beat each. Pasted onto a line of the other kind (a song whose
    // lines are set up otherwise), such a line's measures come in empty.
    std::array<bool, kLines> beatLines{};
    // The flowed syllables of the block's lyrics lines, by column in the block.
    // Kept while the block stays in this program; the clipboard's bytes leave
    // them out (the lyrics' characters go along).
    std::array<LineSyllables, kLines> syllables;
    // The grace notes of the block's melody-type lines, by the column in the
    // block of their note, whose cell carries the grace flag.
    std::array<LineGraces, kLines> graces;

    Cell cell(int col, int line) const {
        return cells[static_cast<std::size_t>(col) * kLines + static_cast<std::size_t>(line)];
    }
    friend bool operator==(const MeasureBlock&, const MeasureBlock&) = default;
};

enum class MeasureEditResult {
    Done,
    BadRange,  // a measure number outside the song; nothing shown
    TooLong,  // the song would pass the last column; "歌曲太长，不能再增加小节。" shown
    OtherTime,  // the block's time signature is not the song's; kOtherTimeBlockMessage shown
};

// The measures of range, or nothing when the range is not inside the song.
std::optional<MeasureBlock> copyMeasures(const Song& song, MeasureRange range);

// `measures` empty measures of the song's time signature (each the template
// that a new measure at the end gets), ready to insert.
MeasureBlock emptyMeasures(const Song& song, int measures);

// Inserts the block before measure `before` (1 .. measureCount + 1; the last
// value appends after the last measure). Every line gets the block's columns,
// lyrics lines the block's lyrics (fillers where the block has none); a line
// whose cells the block holds under the other timing rule gets empty measures,
// laid out again with the others.
// Refusals show their message (title "简谱音乐") and change nothing.
MeasureEditResult insertMeasures(EditContext& ctx, int before, const MeasureBlock& block);

// Removes the measures of range from all lines; a tie that led into them is
// dropped. Removing every measure leaves the empty song.
MeasureEditResult deleteMeasures(EditContext& ctx, MeasureRange range);

// Puts the block in place of the measures of range, as one change: checked
// first, so that a refusal changes nothing.
MeasureEditResult replaceMeasures(EditContext& ctx, MeasureRange range, const MeasureBlock& block);

}  // namespace lumora
