/*
 * Decides whether decoded song contents could have come from Lumora's editor, answering with the
 * first fault as an English message or with an empty string. songFileFault runs the checks in a
 * fixed order: header ranges, key and tempo, names, song information and marks across the grid.
 * Then, for each line, it checks kind, volume, lyrics, syllables and grace notes, and for lines
 * with a kind also bars, cells and triplets. Only the main melody has its measure time checked.
 * The helpers only read the contents, and each stops at its first fault, so later checks can rely
 * on what earlier ones passed.
 */
#include "files/SongCheck.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "files/NamesSection.h"
#include "files/SongInfoSection.h"
#include "harmony/ChordTables.h"
#include "model/CellTime.h"
#include "model/LineKinds.h"
#include "model/SongHeader.h"
#include "model/Track.h"
#include "rhythm/DrumPatterns.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"

namespace lumora {

namespace {

// Melody cells may hold codes up to this one and none above it; see melodyCellFits.
constexpr std::uint8_t kLastMelodyCode = kCodeOctaveMark;
// Time codes sit in the low four bits of attr; on a note or rest, 8 through 15 are refused.
constexpr int kLongestTimeCode = 7;  // one unit; code 8 would take no time

std::string lineText(int line) {
    return "line " + std::to_string(line);
}

std::string cellText(int line, int col) {
    return lineText(line) + " column " + std::to_string(col);
}

// The chord line and the main melody line each accept only their own kind; every other line takes
// the melody, drum or lyrics kind, or none.
bool kindFitsLine(int line, std::string_view kind) {
    if (line == kChordLine) {
        return kind == kKindChord;
    }
    if (line == kMainMelodyLine) {
        return kind == kKindMainMelody;
    }
    return kind.empty() || kind == kKindMelody || kind == kKindDrums || kind == kKindLyrics;
}

bool isNoteOrRest(std::uint8_t code) {
    // Notes and rests are the codes from kCodeRest through 8; only they have their time code
    // checked and only they may take the triplet flag.
    return code >= kCodeRest && code <= 8;
}

// A cell of a line of melody type: a character code with the flags its code may carry.
bool melodyCellFits(Cell cell) {
    if (cell.note == 0) {
        return true;
    }
    const std::uint8_t code = cellCode(cell.note);
    // Bit 0x80 of the note byte is never accepted on a melody cell, whatever the code.
    if ((cell.note & 0x80) != 0 || code > kLastMelodyCode) {
        return false;
    }
    if ((cell.note & kFlagTriplet) != 0 && !isNoteOrRest(code)) {
        return false;
    }
    // Ties are accepted only on codes 2 through 8.
    if ((cell.note & kFlagTie) != 0 && !(code >= 2 && code <= 8)) {
        return false;
    }
    // Only notes and rests have their time checked: attr 0x27 passes with time code 7, and attr
    // 0x08 fails; other codes' attr is not looked at.
    return !isNoteOrRest(code) || (cell.attr & 0x0F) <= kLongestTimeCode;
}

// Any chord code: the chord dialog hands over whatever byte it was given.
bool chordCellFits(Cell cell) {
    // The note byte is not examined here; only the pattern slot in attr must lie below
    // kChordPatternSlots.
    return cell.attr < kChordPatternSlots;
}

bool drumCellFits(Cell cell) {
    // A drum cell's note is empty, a rest or a bar, and its attr must name one of the drum pattern
    // slots.
    const bool code = cell.note == 0 || cell.note == kCodeRest || cell.note == kCodeBar;
    return code && cell.attr < kDrumPatternSlots;
}

// Checks columns 0..EndColumn - 1 with the checker for the line's role and names the first misfit.
// Roles other than chord and drums use the melody checker and then also go through tripletFault.
std::string cellsFault(const SongFileContents& contents, int line, LineRole role) {
    const CellGrid& grid = contents.grid;
    const int end = contents.header.EndColumn;
    for (int col = 0; col < end; ++col) {
        const Cell cell = grid.cell(col, line);
        const bool fits = role == LineRole::Chord   ? chordCellFits(cell)
                          : role == LineRole::Drums ? drumCellFits(cell)
                                                    : melodyCellFits(cell);
        if (!fits) {
            return cellText(line, col) + " holds a cell the editor does not write there";
        }
    }
    if (role == LineRole::Chord || role == LineRole::Drums) {
        return {};
    }
    return tripletFault(grid, line, end);
}

std::string barsFault(const SongFileContents& contents, int line) {
    const CellGrid& grid = contents.grid;
    const int end = contents.header.EndColumn;
    // With EndColumn 40, columns 0 and 39 must both hold a bar.
    if (grid.note(0, line) != kCodeBar || grid.note(end - 1, line) != kCodeBar) {
        return lineText(line) + " lacks its outer bar lines";
    }
    for (int col = 0; col < end; ++col) {
        // Each line's bars must match the main melody's column for column; for the main melody
        // itself this always holds.
        if ((grid.note(col, line) == kCodeBar) != (grid.note(col, kMainMelodyLine) == kCodeBar)) {
            return cellText(line, col) + " has a bar line the main melody has not, or lacks one";
        }
    }
    // Columns EndColumn..kColumns - 1 must be wholly empty.
    for (int col = end; col < kColumns; ++col) {
        if (!grid.isEmpty(col, line)) {
            return cellText(line, col) + " holds a cell past the end";
        }
    }
    return {};
}

// A key the key dialog can give: a letter A..G with no accidental, a sharp or a flat.
bool isDialogKey(std::int16_t diao) {
    // diao / 16 picks the accidental (0..2) and diao % 16 the letter (1..7). So 0x21 passes, 0x30
    // fails on the accidental and 0x18 fails on the letter. Negative values are refused before the
    // division.
    return diao >= 0 && diao / 16 <= 2 && diao % 16 >= 1 && diao % 16 <= 7;
}

// Scans every column up to kColumns, not only those before EndColumn.
bool lineIsEmpty(const CellGrid& grid, int line) {
    for (int col = 0; col < kColumns; ++col) {
        if (!grid.isEmpty(col, line)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// inGroup counts the open group's triplet cells modulo 3, with 0 meaning none is open. The first
// cell of a group fixes timeCode, and the next two must match it; unflagged cells in between are
// skipped. Example: codes 5, 5, 5 give inGroup 1, 2, 0; a fourth cell with code 3 then opens a new
// group. An open group is reported only at a bar, and songFileFault runs barsFault first, so the
// bar at EndColumn - 1 catches a group left open.
std::string tripletFault(const CellGrid& grid, int line, int end) {
    int inGroup = 0;
    std::uint8_t timeCode = 0;
    for (int col = 0; col < end; ++col) {
        const Cell cell = grid.cell(col, line);
        if (cell.note == kCodeBar) {
            if (inGroup != 0) {
                return cellText(line, col) + " closes a measure inside a triplet group";
            }
            continue;
        }
        if ((cell.note & kFlagTriplet) == 0) {
            continue;
        }
        const auto code = static_cast<std::uint8_t>(cell.attr & 0x0F);
        if (inGroup != 0 && code != timeCode) {
            return cellText(line, col) + " breaks the time of its triplet group";
        }
        timeCode = code;
        inGroup = (inGroup + 1) % 3;
    }
    return {};
}

// Adds the cellTime of each non-empty cell from column 1 on. At each bar it compares the sum with
// the measure's expected units and starts again from 0. Column 0, the opening bar, is skipped, and
// the loop also stops at kColumns.
std::string measureTimeFault(const CellGrid& grid, int line, bool beatRule, std::int16_t endColumn,
                             std::int16_t timeSignature) {
    const int full = measureUnits(timeSignature);
    const auto cellAt = [&](int c) { return grid.cell(c, line); };
    int sum = 0;
    for (int col = 1; col < endColumn && col < kColumns; ++col) {
        if (grid.note(col, line) == kCodeBar) {
            // A pickup or another short measure says its own length on its closing bar.
            // Chord and drum lines give such a measure as many beats as it starts.
            const int length = readMeasureMarks(grid, col).length;
            // A mark length of 0 means a full measure. Otherwise the beat rule rounds up to a
            // multiple of 96 and the melody rule takes the length as it is: length 150 gives 192
            // under the beat rule and 150 under the melody rule.
            const int units = length == 0 ? full : beatRule ? (length + 95) / 96 * 96 : length;
            if (sum != units) {
                return lineText(line) + " measure ending at " + std::to_string(col) + " holds " +
                       std::to_string(sum) + " units";
            }
            sum = 0;
        } else if (!grid.isEmpty(col, line)) {
            sum += cellTime(beatRule, cellAt, col);
        }
    }
    return {};
}

namespace {

// Note marks stand on the notes of melody-type lines, and each is one the editor writes.
bool noteMarkBelongs(const SongFileContents& contents, int col, int line) {
    // True only on a melody or main melody line, before EndColumn, on a note byte that carries
    // note marks, and only when decodeNoteMarks accepts the two mark-plane bytes.
    const CellGrid& grid = contents.grid;
    const LineRole role = lineRole(contents.lines[static_cast<std::size_t>(line)].shuxing);
    const bool melody = role == LineRole::Melody || role == LineRole::MainMelody;
    return melody && col < contents.header.EndColumn && carriesNoteMarks(grid.note(col, line)) &&
           decodeNoteMarks(grid.at(kMarkPlane, col, line), grid.at(kMarkPlane + 1, col, line));
}

// Each marked cell must lie on a closing bar of the chord line or the main melody, or be a note
// mark that noteMarkBelongs accepts. Then every closing bar of the main melody, marked or not,
// must decode, and its measure length must stay below a full measure.
std::string marksFault(const SongFileContents& contents) {
    const CellGrid& grid = contents.grid;
    const std::int16_t endColumn = contents.header.EndColumn;
    const int full = measureUnits(contents.header.TimeSignature);
    for (int col = 0; col < kColumns; ++col) {
        for (int line = 0; line < kLines; ++line) {
            const Cell cell = grid.cell(col, line);
            // A cell whose mark bytes are all zero carries no mark.
            if (cell.marks == decltype(cell.marks){}) {
                continue;
            }
            // Measure marks stand only on closing bars, on the chord line and the main melody.
            const bool closingBar = col >= 1 && col < endColumn &&
                                    grid.note(col, kMainMelodyLine) == kCodeBar &&
                                    (line == kChordLine || line == kMainMelodyLine);
            if (!closingBar && !noteMarkBelongs(contents, col, line)) {
                return cellText(line, col) + " carries a mark where none belongs";
            }
        }
        // Runs once per column, after all of its lines, and finds closing bars by the main melody.
        if (col >= 1 && col < endColumn && grid.note(col, kMainMelodyLine) == kCodeBar) {
            const auto marks = decodeMarks(markBytesAt(grid, col));
            if (!marks) {
                return "the bar at column " + std::to_string(col) + " carries an unknown mark";
            }
            // A length of 0 already stands for a full measure, so a short measure must be strictly
            // shorter: where measureUnits gives 384, a length of 96 passes and 384 is refused.
            if (marks->length >= full) {
                return "the measure closed at column " + std::to_string(col) +
                       " is longer than its time signature allows";
            }
        }
    }
    return {};
}

// Every note with the grace flag has its grace notes and every entry of
// grace notes stands on a note of a melody-type line with the flag.
std::string gracesFault(const SongFileContents& contents, int line) {
    // Checks both directions: each entry in the line's grace map must sit on a flagged note, and,
    // when the grid holds marks, each flagged note must have an entry.
    const CellGrid& grid = contents.grid;
    const LineGraces& graces = contents.extras.graces[static_cast<std::size_t>(line)];
    const LineRole role = lineRole(contents.lines[static_cast<std::size_t>(line)].shuxing);
    const bool melody = role == LineRole::Melody || role == LineRole::MainMelody;
    // Any entry on a line that is not of melody type fails here, so chord, drum, lyrics and unused
    // lines must have an empty grace map.
    for (const auto& [col, notes] : graces) {
        if (!melody || !isColumn(col) || col >= contents.header.EndColumn ||
            !carriesNoteMarks(grid.note(col, line)) || !readNoteMarks(grid, col, line).graces) {
            return cellText(line, col) + " has grace notes but no note flagged for them";
        }
        if (!validGraceNotes(notes)) {
            return cellText(line, col) + " has grace notes the editor does not write";
        }
    }
    // The reverse scan runs only when the grid holds marks.
    if (!contents.grid.hasMarks()) {
        return {};
    }
    for (int col = 0; col < contents.header.EndColumn; ++col) {
        if (carriesNoteMarks(grid.note(col, line)) && readNoteMarks(grid, col, line).graces &&
            !graces.contains(col)) {
            return cellText(line, col) + " is flagged for grace notes it does not have";
        }
    }
    return {};
}

}  // namespace

std::string songFileFault(const SongFileContents& contents) {
    const SongHeaderRecord& header = contents.header;
    if (header.EndColumn < 1 || header.EndColumn > kLastColumn ||
        measureUnits(header.TimeSignature) == 0) {
        return "the header is out of range";
    }
    // Nothing in Lumora gives other keys, tempos or volumes; the pictures, the
    // players and the exports need not guess what such values mean.
    if (!isDialogKey(header.Diao)) {
        return "the key is none the key dialog gives";
    }
    if (header.Tempo < kSlowestTempo || header.Tempo > kFastestTempo) {
        return "the tempo lies outside " + std::to_string(kSlowestTempo) + ".." +
               std::to_string(kFastestTempo);
    }
    // Views into the contents' line names, used only while the contents live.
    std::array<std::string_view, kLines> lineNames;
    for (std::size_t i = 0; i < kLines; ++i) {
        lineNames[i] = contents.lines[i].name;
    }
    if (std::string fault = namesFault(contents.extras.names, header.Title, lineNames);
        !fault.empty()) {
        return fault;
    }
    // kSongInfoFields pairs each info text member with the name used in the message.
    for (const SongInfoField& field : kSongInfoFields) {
        if (std::string fault = songInfoTextFault(contents.extras.info.*field.text);
            !fault.empty()) {
            return std::string("the ") + field.name + " " + fault;
        }
    }
    // Marks are checked across the whole grid once, before the per-line loop.
    if (contents.grid.hasMarks()) {
        if (std::string fault = marksFault(contents); !fault.empty()) {
            return fault;
        }
    }
    for (int line = 0; line < kLines; ++line) {
        const LineRecord& record = contents.lines[static_cast<std::size_t>(line)];
        if (!kindFitsLine(line, record.shuxing)) {
            return lineText(line) + " has a kind it cannot have";
        }
        if (record.Volume < 0 || record.Volume > kLoudestVolume) {
            return lineText(line) + " has a volume outside 0.." + std::to_string(kLoudestVolume);
        }
        const LineRole role = lineRole(record.shuxing);
        if (role != LineRole::Lyrics && !record.geci.empty()) {
            return lineText(line) + " holds lyrics but is no lyrics line";
        }
        const LineSyllables& syllables = contents.extras.syllables[static_cast<std::size_t>(line)];
        // The syllable map is ordered, so its last key is its largest column, and one comparison
        // covers every entry.
        if (!syllables.empty() &&
            (role != LineRole::Lyrics || syllables.rbegin()->first >= header.EndColumn)) {
            return lineText(line) + " holds a syllable where none can stand";
        }
        if (std::string fault = gracesFault(contents, line); !fault.empty()) {
            return fault;
        }
        // A line without a kind must be empty in every column, and it skips the bar, cell and time
        // checks.
        if (role == LineRole::Unused) {
            if (!lineIsEmpty(contents.grid, line)) {
                return lineText(line) + " holds cells but has no kind";
            }
            continue;
        }
        // Bars are checked before cells so that tripletFault can rely on the closing bar at
        // EndColumn - 1.
        if (std::string fault = barsFault(contents, line); !fault.empty()) {
            return fault;
        }
        if (std::string fault = cellsFault(contents, line, role); !fault.empty()) {
            return fault;
        }
        // Only the main melody is held to its measures' time. The automatic
        // chords also put a chord on the column of an accidental, a beat more
        // than the measure, and a line given a kind takes the chord line's
        // layout as rests.
        if (line != kMainMelodyLine) {
            continue;
        }
        // The main melody is timed by the melody rule, with beatRule false.
        if (std::string fault = measureTimeFault(contents.grid, line, false, header.EndColumn,
                                                 header.TimeSignature);
            !fault.empty()) {
            return fault;
        }
    }
    return {};
}

}  // namespace lumora
