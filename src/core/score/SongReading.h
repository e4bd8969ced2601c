#pragma once

#include <cstdint>
#include <vector>

#include "model/SongExtras.h"
#include "score/MeasureMarks.h"
#include "score/NoteMarks.h"

namespace lumora {

struct Song;

// One measure of the song as music.
struct MeasureReading {
    int index = 0;     // 0-based place in the song
    int number = 0;    // as shown and printed: a pickup is 0, the next measure 1
    int openBar = 0;   // column of the opening bar
    int closeBar = 0;  // column of the closing bar, which carries the marks
    int units = 0;     // its length, the time signature's unless the marks say otherwise
    int onset = 0;     // units from the song's start, measures in written order
    MeasureMarks marks;
};

// One note or rest of a melody-type line with everything that lengthens it.
struct NoteEvent {
    int column = 0;
    int measure = 0;        // index of its measure
    int onset = 0;          // units from the start of its measure
    int duration = 0;       // units, with its dots and dashes
    std::uint8_t code = 0;  // 1 a rest, 2..8 degrees 1..7
    int octave = 0;         // dots above (positive) or below (negative)
    int timeCode = 0;       // underlines
    int dots = 0;           // augmentation dots after it
    int accidental = 0;     // written before it: 1 sharp, -1 flat, 2 natural, 0 none
    bool tieNext = false;   // the arc flag: tied or slurred to the next
    bool triplet = false;
    NoteMarks marks;  // fermata, breath ... dynamic and hairpin (notes only)
    // The grace notes before it, in the order they sound (empty: none), and
    // whether they are short ones, printed with a slash.
    std::vector<GraceNote> graces;
    bool graceSlash = false;
    // What the arc flag means: a tie holds on into the next note of the same
    // degree and octave; to a note of another pitch it slurs. Consecutive
    // slurring arcs make one slur, from the note at slurStart to the note at
    // slurEnd (columns; -1 for a note under no slur). An arc to a rest or to
    // no note means neither.
    bool tie = false;
    bool slur = false;  // the arc slurs to the next note
    int slurStart = -1;
    int slurEnd = -1;
};

// The song read once as music: its measures with their marks. Every column
// between a measure's bars belongs to that measure; the opening bar belongs
// to the measure it opens.
struct SongReading {
    std::vector<MeasureReading> measures;
    bool hasPickup = false;     // the first measure is shorter than the time signature
    bool hasStructure = false;  // some measure carries a mark other than its length

    // Index of the measure holding col, or -1 outside every measure.
    int measureAt(int col) const;
    // Whether measures play one after the other, start to end, each at its full length.
    bool plain() const { return !hasStructure && !hasPickup && !hasShortMeasure; }
    bool hasShortMeasure = false;  // some measure has a length of its own
};

SongReading readSong(const Song& song);

// The notes and rests of a melody-type line, in column order.
std::vector<NoteEvent> readLineEvents(const Song& song, const SongReading& reading, int line);

// The length of the measure whose closing bar stands at closeBar: the length
// mark of that bar, else the time signature's.
int measureLength(const Song& song, int closeBar);

}  // namespace lumora
