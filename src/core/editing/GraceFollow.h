#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/SongExtras.h"

namespace lumora {

struct Song;

// The grace notes before the notes of one measure, lifted out while the
// measure is laid out anew and put back before the same notes afterwards.
// The grace flag moves with its note's cell; the notes before and after are
// matched in order by pitch and flag, so a note changed in place keeps its
// grace notes and those of a note deleted or written over by a rest go.
class MeasureGraces {
  public:
    // Takes the grace notes of columns first..last out of the song.
    static MeasureGraces lift(Song& song, int first, int last);

    // Puts them back before the flagged notes that now stand in columns
    // first..last; a flag left without its grace notes is taken off.
    void putBack(Song& song, int first, int last) const;

  private:
    struct LineGraceNotes {
        int line = 0;
        std::vector<std::pair<int, std::uint32_t>> notes;  // column and key of each note
        std::vector<std::pair<int, GraceNotes>> graces;    // by the column of their note
    };
    std::vector<LineGraceNotes> lines_;
};

// Moves the grace notes of columns from.. by delta columns on every line;
// with a negative delta those of the columns [from + delta, from) go.
void moveGraces(SongExtras& extras, int from, int delta);

// Takes off the grace notes of columns first..last of one line, and their flags.
void eraseGraces(Song& song, int line, int first, int last);

}  // namespace lumora
