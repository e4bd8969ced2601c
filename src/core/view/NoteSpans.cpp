/*
 * Finds where arcs and hairpins on one line of the score grid start and end, by walking the line's
 * cells: codes 1..8 are notes or rests, and the tie flag marks an arc. arcEnd and slurRunStart
 * together give each run of slurring arcs a single arc, drawn from its first note only. hairpinsIn
 * gathers the hairpins that reach into a range of columns, each ended by hairpinFrom. Backward
 * walks stop after kSpanLookBehind columns.
 */
#include "view/NoteSpans.h"

#include <algorithm>

#include "model/Song.h"

namespace lumora {

namespace {

// Code 1 counts here but not in isNote, so it is the rest: arcs may end on it, but slurs and
// hairpins may not.
bool noteOrRest(std::uint8_t code) {
    return code >= 1 && code <= 8;
}

bool isNote(std::uint8_t code) {
    return code >= 2 && code <= 8;
}

// Columns outside the grid read as code 0, neither note nor rest, so walks past either end find
// nothing.
std::uint8_t codeAt(const Song& song, int line, int col) {
    return isColumn(col) ? cellCode(song.ScoreGrid.note(col, line)) : 0;
}

bool hasArcFlag(const Song& song, int line, int col) {
    return isColumn(col) && (song.ScoreGrid.note(col, line) & kFlagTie) != 0;
}

int nextNoteOrRest(const Song& song, int line, int col) {
    return song.Tracks[static_cast<std::size_t>(line)].nextYin(song,
                                                               static_cast<std::int16_t>(col));
}

bool endsOrStartsHairpin(const NoteMarks& m) {
    return m.dynamic != Dynamic::None || m.hairpin != Hairpin::None;
}

bool startsHairpin(const NoteMarks& m) {
    return m.hairpin == Hairpin::Crescendo || m.hairpin == Hairpin::Diminuendo;
}

// The end of the hairpin that starts at col.
HairpinSpan hairpinFrom(const Song& song, int line, int col, Hairpin kind) {
    HairpinSpan span{col, col, kind, true};
    const int last = kLastColumn;
    for (int c = col + 1; c <= last; ++c) {
        if (!isNote(codeAt(song, line, c))) {
            continue;
        }
        span.end = c;
        const NoteMarks m = marksAt(song, line, c);
        if (endsOrStartsHairpin(m)) {
            span.throughEnd = m.dynamic == Dynamic::None && m.hairpin == Hairpin::End;
            return span;
        }
    }
    return span;
}

}  // namespace

NoteMarks marksAt(const Song& song, int line, int col) {
    if (!isColumn(col) || !carriesNoteMarks(song.ScoreGrid.note(col, line))) {
        return {};
    }
    return readNoteMarks(song.ScoreGrid, col, line);
}

// Stops at column 0 or after kSpanLookBehind columns, whichever comes first, and returns -1 if
// neither finds a note or rest.
int previousNoteOrRest(const Song& song, int line, int col) {
    for (int c = col - 1; c >= 0 && c >= col - kSpanLookBehind; --c) {
        if (noteOrRest(codeAt(song, line, c))) {
            return c;
        }
    }
    return -1;
}

bool slursTo(const Song& song, int line, int from, int to) {
    if (!isNote(codeAt(song, line, from)) || !isNote(codeAt(song, line, to))) {
        return false;
    }
    const Cell a = song.ScoreGrid.cell(from, line);
    const Cell b = song.ScoreGrid.cell(to, line);
    // The octave nibble says both how many dots and on which side.
    return cellCode(a.note) != cellCode(b.note) || (a.attr >> 4) != (b.attr >> 4);
}

int slurRunStart(const Song& song, int line, int col) {
    int start = -1;
    int c = col;
    while (true) {
        const int before = previousNoteOrRest(song, line, c);
        // Stops at the first step back that is not a slurring arc, so a note with no slur into it
        // gives -1.
        if (before < 0 || !hasArcFlag(song, line, before) || !slursTo(song, line, before, c)) {
            return start;
        }
        start = before;
        c = before;
    }
}

int arcEnd(const Song& song, int line, int col) {
    if (!hasArcFlag(song, line, col)) {
        return -1;
    }
    int end = nextNoteOrRest(song, line, col);
    if (end < 0 || !slursTo(song, line, col, end)) {
        return end;
    }
    // A slurring arc into col means this arc is part of an earlier run, drawn from that run's
    // start. With notes at 3, 5 and 7, arcs at 3 and 5 and three different pitches: arcEnd(3) is 7
    // and arcEnd(5) is -1.
    if (slurRunStart(song, line, col) >= 0) {
        return -1;
    }
    while (hasArcFlag(song, line, end)) {
        const int next = nextNoteOrRest(song, line, end);
        if (next < 0 || !slursTo(song, line, end, next)) {
            break;
        }
        end = next;
    }
    return end;
}

bool underArc(const Song& song, int line, int col) {
    if (hasArcFlag(song, line, col)) {
        return true;
    }
    // Only the note or rest just before counts; a flag further back never reaches past it.
    const int before = previousNoteOrRest(song, line, col);
    return before >= 0 && hasArcFlag(song, line, before);
}

std::vector<HairpinSpan> hairpinsIn(const Song& song, int line, int first, int last) {
    std::vector<HairpinSpan> spans;
    // One that starts before the first column and has not ended by it.
    for (int c = first - 1; c >= 0 && c >= first - kSpanLookBehind; --c) {
        if (!isNote(codeAt(song, line, c))) {
            continue;
        }
        const NoteMarks m = marksAt(song, line, c);
        if (startsHairpin(m)) {
            const HairpinSpan span = hairpinFrom(song, line, c, m.hairpin);
            if (span.end >= first) {
                spans.push_back(span);
            }
            break;
        }
        if (endsOrStartsHairpin(m)) {
            break;
        }
    }
    // Each hairpin that starts inside the range, even one ending past last.
    for (int c = std::max(0, first); c <= last && isColumn(c); ++c) {
        if (!isNote(codeAt(song, line, c))) {
            continue;
        }
        const NoteMarks m = marksAt(song, line, c);
        if (startsHairpin(m)) {
            spans.push_back(hairpinFrom(song, line, c, m.hairpin));
        }
    }
    return spans;
}

}  // namespace lumora
