/*
 * Finds the event each marked note was laid out as and writes its marks there. It reads the song
 * once, gets the line's events, and moves a single forward cursor through them. Because that
 * cursor never moves back, `notes` must be in onset order. The first piece of each note gets most
 * marks and the graces. The last tied piece gets the breath and the slur's tie flag.
 */
#include "interchange/ImportedNoteMarks.h"

#include <algorithm>
#include <cstddef>

#include "model/Song.h"
#include "score/SongReading.h"

namespace lumora {

namespace {

bool isNote(const NoteEvent& e) {
    return carriesNoteMarks(e.code);
}

}  // namespace

int writeImportedMarks(Song& song, int line, const std::vector<PlacedNote>& notes) {
    const auto marked = [](const PlacedNote& n) {
        return !n.marks.empty() || n.slurNext || !n.graces.notes.empty();
    };
    if (std::ranges::none_of(notes, marked)) {
        return 0;  // MIDI files and plain scores: nothing to read the line for
    }
    const SongReading reading = readSong(song);
    const std::vector<NoteEvent> events = readLineEvents(song, reading, line);
    const auto startOf = [&](const NoteEvent& e) {
        return reading.measures[static_cast<std::size_t>(e.measure)].onset + e.onset;
    };
    // The event of the note struck at onset, searched from `from` on.
    std::size_t from = 0;
    // Returns -1 when no note carries marks at exactly that onset. This happens when the note was
    // written over a rest, a dot or a dash.
    const auto struckAt = [&](int onset) -> std::ptrdiff_t {
        while (from < events.size() && startOf(events[from]) < onset) {
            ++from;
        }
        for (std::size_t i = from; i < events.size() && startOf(events[i]) == onset; ++i) {
            if (isNote(events[i])) {
                return static_cast<std::ptrdiff_t>(i);
            }
        }
        return -1;
    };

    CellGrid& grid = song.ScoreGrid;
    int leftOut = 0;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        const PlacedNote& n = notes[k];
        if (!marked(n)) {
            continue;
        }
        const std::ptrdiff_t first = struckAt(n.onset);
        if (first < 0) {
            // A marked note that cannot be found loses all its marks silently, but only its slur
            // is counted.
            leftOut += n.slurNext ? 1 : 0;
            continue;
        }
        // The note's last piece: the tied notes that make up its length.
        auto last = static_cast<std::size_t>(first);
        // Follows tie flags while the next piece still starts before the note's end. Example: a
        // note from 0 to 144 written as a quarter tied to an eighth has its first piece at 0 and
        // its last at 96.
        while (last + 1 < events.size() && events[last].tie && startOf(events[last + 1]) < n.end) {
            ++last;
        }
        NoteMarks head = n.marks;
        head.set(NoteMark::Breath, false);
        const auto firstCol = events[static_cast<std::size_t>(first)].column;
        if (!n.graces.notes.empty()) {
            head.graces = true;
            song.Extras.graces[static_cast<std::size_t>(line)][firstCol] = n.graces;
        }
        writeNoteMarks(grid, firstCol, line, head);
        if (n.marks.has(NoteMark::Breath)) {
            // Reads the cell back so that, when first equals last, the head marks just written
            // stay.
            NoteMarks tail = readNoteMarks(grid, events[last].column, line);
            tail.set(NoteMark::Breath, true);
            writeNoteMarks(grid, events[last].column, line, tail);
        }
        if (!n.slurNext) {
            continue;
        }
        // The slur is kept only if the next placed note starts exactly at this note's end and the
        // event after the last piece is a note struck there.
        const bool nextJoins = k + 1 < notes.size() && notes[k + 1].onset == n.end &&
                               last + 1 < events.size() && isNote(events[last + 1]) &&
                               startOf(events[last + 1]) == n.end;
        const bool samePitch = nextJoins && events[last + 1].code == events[last].code &&
                               events[last + 1].octave == events[last].octave;
        if (!nextJoins || samePitch) {
            ++leftOut;
            continue;
        }
        // The tie flag on the last piece serves as the slur's arc to the next note.
        std::uint8_t& noteByte = grid.note(events[last].column, line);
        noteByte = static_cast<std::uint8_t>(noteByte | kFlagTie);
    }
    return leftOut;
}

}  // namespace lumora
