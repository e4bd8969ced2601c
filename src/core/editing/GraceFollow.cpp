/*
 * Keeps grace notes attached to their notes while a measure's cells are rewritten, and shifts or
 * drops them when columns move. Grace notes live in per-line maps keyed by column in
 * song.Extras.graces, while the flag that shows them lives in each cell's note marks, so putBack
 * and eraseGraces keep the two in step. lift records each line's notes in the range with a key
 * built from the pitch code, the octave bits and the grace flag, and takes that line's grace
 * entries out. putBack, called on the same range after the rewrite, reads the keys again and
 * matches old notes to new ones with matchNotes. It then reinserts each entry at its note's new
 * column.
 */
#include "editing/GraceFollow.h"

#include <algorithm>

#include "editing/NoteMatch.h"
#include "model/Song.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

// Octave bits of a cell's attribute; shifted left by 8 they land in bits 12..15 of a key.
constexpr std::uint8_t kOctaveBits = 0xF0;
// Bit 16 of a key marks a cell with the grace flag; because it is part of the key, a note matches
// only a note with the same flag state.
constexpr std::uint32_t kFlaggedKey = 0x10000;

// The notes of a line in columns first..last, each with its pitch and
// whether it carries the grace flag.
std::vector<std::pair<int, std::uint32_t>> keyedNotes(const CellGrid& grid, int line, int first,
                                                      int last) {
    std::vector<std::pair<int, std::uint32_t>> notes;
    // The range is clamped to columns 0..kLastColumn, so callers may pass bounds outside the grid.
    for (int col = std::max(first, 0); col <= std::min(last, kLastColumn); ++col) {
        const Cell cell = grid.cell(col, line);
        // Only cells that can carry note marks are keyed; the others take no part in the matching.
        if (!carriesNoteMarks(cell.note)) {
            continue;
        }
        std::uint32_t key =
            cellCode(cell.note) | static_cast<std::uint32_t>(cell.attr & kOctaveBits) << 8;
        if (readNoteMarks(grid, col, line).graces) {
            key |= kFlaggedKey;
        }
        notes.emplace_back(col, key);
    }
    return notes;
}

// Reads, changes and writes back the whole mark set so the cell's other marks survive.
void setGraceFlag(CellGrid& grid, int col, int line, bool on) {
    NoteMarks marks = readNoteMarks(grid, col, line);
    marks.graces = on;
    writeNoteMarks(grid, col, line, marks);
}

std::vector<std::uint32_t> keysOf(const std::vector<std::pair<int, std::uint32_t>>& notes) {
    std::vector<std::uint32_t> keys;
    keys.reserve(notes.size());
    for (const auto& note : notes) {
        keys.push_back(note.second);
    }
    return keys;
}

}  // namespace

// Lines with no grace entry in first..last are skipped, so putBack never touches their flags.
// entry.notes snapshots the grid before the caller lays it out anew, and putBack matches against
// it.
MeasureGraces MeasureGraces::lift(Song& song, int first, int last) {
    MeasureGraces lifted;
    for (int line = 0; line < kLines; ++line) {
        LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
        const auto from = graces.lower_bound(first);
        const auto to = graces.upper_bound(last);
        if (from == to) {
            continue;
        }
        LineGraceNotes entry;
        entry.line = line;
        entry.notes = keyedNotes(song.ScoreGrid, line, first, last);
        for (auto it = from; it != to; ++it) {
            // Entries are moved out and then erased, so the song holds no grace notes in the range
            // until putBack.
            entry.graces.emplace_back(it->first, std::move(it->second));
        }
        graces.erase(from, to);
        lifted.lines_.push_back(std::move(entry));
    }
    return lifted;
}

// Must follow a lift of the same first..last. Each entry's old column finds its recorded note, and
// match gives that note's index among the new notes, negative when there is none. The entry
// returns only if the new note still carries the grace flag.
void MeasureGraces::putBack(Song& song, int first, int last) const {
    for (const LineGraceNotes& entry : lines_) {
        const auto notes = keyedNotes(song.ScoreGrid, entry.line, first, last);
        const std::vector<int> match = matchNotes(keysOf(entry.notes), keysOf(notes));
        LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(entry.line)];
        for (const auto& [column, notesBefore] : entry.graces) {
            const int at =
                column;  // a structured binding cannot be captured by every compiler we build with
            const auto note = std::find_if(entry.notes.begin(), entry.notes.end(),
                                           [at](const auto& n) { return n.first == at; });
            // An entry whose column held no markable note at lift time has nothing to match and is
            // dropped.
            if (note == entry.notes.end()) {
                continue;
            }
            const int now = match[static_cast<std::size_t>(note - entry.notes.begin())];
            // Say notes at columns 4 and 6 have grace notes on 6, and the new layout puts them at
            // 5 and 8: if match maps old index 1 to new index 1 and column 8 is flagged, the entry
            // is stored under key 8.
            if (now >= 0 && (notes[static_cast<std::size_t>(now)].second & kFlaggedKey) != 0) {
                graces[notes[static_cast<std::size_t>(now)].first] = notesBefore;
            }
        }
        // Checks every flagged note in range, including one whose entry was dropped above.
        for (const auto& [col, key] : notes) {
            if ((key & kFlaggedKey) != 0 && !graces.contains(col)) {
                setGraceFlag(song.ScoreGrid, col, entry.line, false);
            }
        }
    }
}

// Each nonempty line is rebuilt. Keys below from, or below from + delta when delta is negative,
// are copied; keys from from upward are shifted; keys in between are lost. With from 10 and delta
// -2, entries at 8 and 9 go and one at 12 lands on 10; with delta 3 it lands on 15.
void moveGraces(SongExtras& extras, int from, int delta) {
    if (delta == 0) {
        return;
    }
    for (LineGraces& line : extras.graces) {
        if (line.empty()) {
            continue;
        }
        LineGraces moved(line.begin(), line.lower_bound(delta < 0 ? from + delta : from));
        for (auto it = line.lower_bound(from); it != line.end(); ++it) {
            moved.emplace(it->first + delta, std::move(it->second));
        }
        line = std::move(moved);
    }
}

// The flag is cleared only where the cell still carries note marks, but every entry in the range
// is erased.
void eraseGraces(Song& song, int line, int first, int last) {
    LineGraces& graces = song.Extras.graces[static_cast<std::size_t>(line)];
    const auto from = graces.lower_bound(first);
    const auto to = graces.upper_bound(last);
    for (auto it = from; it != to; ++it) {
        if (carriesNoteMarks(song.ScoreGrid.note(it->first, line))) {
            setGraceFlag(song.ScoreGrid, it->first, line, false);
        }
    }
    graces.erase(from, to);
}

}  // namespace lumora
