#pragma once

#include <cstdint>
#include <vector>

#include "score/SongReading.h"

namespace lumora {

class XmlWriter;

// What one written piece of a note carries in its notations.
struct PieceMarks {
    bool slurStart = false;
    bool slurStop = false;
    std::uint8_t marks = 0;  // NoteMark bits

    bool any() const { return slurStart || slurStop || marks != 0; }
};

// The marks of one melody line's notes as a MusicXML part writes them: the
// slur of each run of slurring arcs, the marks on the note (the breath after
// its last piece, the rest on its first), and the dynamics and hairpins as
// directions before the note they stand at. A hairpin stops where the next
// dynamic, hairpin end or hairpin starts, else after the line's last note.
// Two slurs joined by a tie (the last note of one tied to the first of the
// next) are written as one slur over the tie, as they were read.
class NoteMarkWriter {
  public:
    NoteMarkWriter(const Song& song, const SongReading& reading, int line);

    // Before the first piece of the note struck at col: the directions.
    void directionsBefore(XmlWriter& x, int col);
    PieceMarks piece(int col, bool first, bool last) const;
    // After the line's last note: the stop of a hairpin still open.
    void finish(XmlWriter& x);

  private:
    struct Marked {
        int column = 0;
        NoteMarks marks;
        bool slurStart = false;
        bool slurStop = false;
    };
    const Marked* at(int col) const;

    std::vector<Marked> notes_;  // notes with marks or slur ends, by column
    bool hairpinOpen_ = false;
};

// Writes the slur, ornaments, articulations and fermata of a piece inside
// its open notations element.
void writePieceNotations(XmlWriter& x, const PieceMarks& p);

}  // namespace lumora
