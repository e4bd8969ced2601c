/*
 * Turns the score grid into music. readSong splits the main melody line at its bar cells into
 * measures with their marks, lengths and running onsets. readLineEvents then walks those same
 * measures on any melody-type line, collecting notes and rests with their accidentals, dots,
 * dashes, note marks and grace notes. readArcs runs last over the finished list, since telling a
 * tie from a slur needs the following event. measureAt and measureLength answer column questions
 * against the same bar layout.
 */
#include "score/SongReading.h"

#include <algorithm>

#include "model/CellTime.h"
#include "model/Song.h"

namespace lumora {

int SongReading::measureAt(int col) const {
    // Measures lie in column order, so a binary search finds the last one opening at or before
    // col. With bars at 0, 8 and 16, col 8 lands in measure 1, while col 16, the last closing bar,
    // gives -1.
    const auto after =
        std::upper_bound(measures.begin(), measures.end(), col,
                         [](int c, const MeasureReading& m) { return c < m.openBar; });
    if (after == measures.begin()) {
        return -1;
    }
    const MeasureReading& m = *std::prev(after);
    return col < m.closeBar ? m.index : -1;
}

int measureLength(const Song& song, int closeBar) {
    const MeasureMarks marks = readMeasureMarks(song.ScoreGrid, closeBar);
    return marks.length > 0 ? marks.length : measureUnits(song.SongHeader.TimeSignature);
}

SongReading readSong(const Song& song) {
    SongReading reading;
    const CellGrid& grid = song.ScoreGrid;
    // Columns past the song's end column are never read, so a bar there opens no measure.
    const int end = std::min<int>(song.SongHeader.EndColumn, kColumns);
    const int full = measureUnits(song.SongHeader.TimeSignature);
    int open = -1;
    int onset = 0;
    for (int col = 0; col < end; ++col) {
        if (grid.note(col, kMainMelodyLine) != kCodeBar) {
            continue;
        }
        // Each bar closes the measure opened by the bar before it; the first bar only opens one,
        // so columns before it and after the last bar belong to no measure.
        if (open >= 0) {
            MeasureReading m;
            m.index = static_cast<int>(reading.measures.size());
            m.openBar = open;
            m.closeBar = col;
            m.marks = readMeasureMarks(grid, col);
            m.units = m.marks.length > 0 ? m.marks.length : full;
            m.onset = onset;
            onset += m.units;
            // The length mark alone does not count as structure: it is cleared from a copy before
            // asking whether any other mark is set.
            MeasureMarks rest = m.marks;
            rest.length = 0;
            reading.hasStructure = reading.hasStructure || !rest.empty();
            reading.hasShortMeasure = reading.hasShortMeasure || m.marks.length > 0;
            reading.measures.push_back(m);
        }
        open = col;
    }
    // A first measure made shorter than the time signature by its own length mark is a pickup,
    // numbered 0; otherwise numbering starts at 1.
    reading.hasPickup = !reading.measures.empty() && reading.measures.front().units < full;
    const int first = reading.hasPickup ? 0 : 1;
    for (MeasureReading& m : reading.measures) {
        m.number = m.index + first;
    }
    return reading;
}

namespace {

bool isSoundingNote(const NoteEvent& e) {
    return e.code >= 2 && e.code <= 8;
}

// Ties and slurs from the arc flags, with each slur run's first and last note.
void readArcs(std::vector<NoteEvent>& events) {
    // Only an arc between two sounding notes means anything; with a rest on either side both tie
    // and slur stay false.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        NoteEvent& e = events[i];
        const NoteEvent& next = events[i + 1];
        if (!e.tieNext || !isSoundingNote(e) || !isSoundingNote(next)) {
            continue;
        }
        // Same degree and same octave make a tie; the accidentals are not compared.
        const bool samePitch = e.code == next.code && e.octave == next.octave;
        e.tie = samePitch;
        e.slur = !samePitch;
    }
    std::size_t i = 0;
    while (i < events.size()) {
        if (!events[i].slur) {
            ++i;
            continue;
        }
        // A run of slurring arcs ends at the first event without the flag. The final event never
        // gets the flag, so last stays in range. Slur flags on A and B before C give all three
        // slurStart A and slurEnd C.
        std::size_t last = i;
        while (last < events.size() && events[last].slur) {
            ++last;
        }
        // `last` is the note the run's final arc reaches.
        for (std::size_t k = i; k <= last; ++k) {
            events[k].slurStart = events[i].column;
            events[k].slurEnd = events[last].column;
        }
        i = last + 1;
    }
}

}  // namespace

std::vector<NoteEvent> readLineEvents(const Song& song, const SongReading& reading, int line) {
    std::vector<NoteEvent> events;
    const CellGrid& grid = song.ScoreGrid;
    const auto cellAt = [&](int c) { return grid.cell(c, line); };
    for (const MeasureReading& m : reading.measures) {
        int time = 0;
        int accidental = 0;
        // Accidentals and time restart in each measure; the bar cells themselves are skipped.
        for (int col = m.openBar + 1; col < m.closeBar; ++col) {
            const std::uint8_t noteByte = grid.note(col, line);
            const std::uint8_t code = cellCode(noteByte);
            // An accidental cell takes no time and waits for the next note or rest, which takes it
            // and clears it.
            if (code == kCodeSharp || code == kCodeFlat || code == kCodeNatural) {
                accidental = code == kCodeSharp ? 1 : code == kCodeFlat ? -1 : 2;
                continue;
            }
            const int t = melodyCellTime(cellAt, col);
            if (code >= 1 && code <= 8) {
                NoteEvent e;
                e.column = col;
                e.measure = m.index;
                e.onset = time;
                e.duration = t;
                e.code = code;
                const std::uint8_t attr = grid.attr(col, line);
                // Bits 4 to 6 count the octave dots and bit 7 puts them below, so 0xA0 gives
                // octave -2.
                const int dots = (attr >> 4) & 0x07;
                e.octave = (attr & 0x80) != 0 ? -dots : dots;
                e.timeCode = attr & 0x0F;
                e.accidental = accidental;
                e.tieNext = (noteByte & kFlagTie) != 0;
                e.triplet = (noteByte & kFlagTriplet) != 0;
                if (carriesNoteMarks(noteByte)) {
                    e.marks = readNoteMarks(grid, col, line);
                    if (e.marks.graces) {
                        const LineGraces& graces =
                            song.Extras.graces[static_cast<std::size_t>(line)];
                        if (const auto it = graces.find(col); it != graces.end()) {
                            e.graces = it->second.notes;
                            e.graceSlash = it->second.slash;
                        }
                    }
                }
                events.push_back(e);
                accidental = 0;
            } else if ((code == kCodeDot || code == kCodeDash) && !events.empty() &&
                       events.back().measure == m.index) {
                // A dot or dash lengthens the previous event only within the same measure, so one
                // at a measure's start adds to nothing; it still advances time.
                events.back().duration += t;
                events.back().dots += code == kCodeDot ? 1 : 0;
            }
            time += t;
        }
    }
    // Arcs are resolved only after every measure is read, so a tie or slur can reach across a bar.
    readArcs(events);
    return events;
}

}  // namespace lumora
