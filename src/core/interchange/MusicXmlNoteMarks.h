#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "interchange/ImportedMusic.h"
#include "score/NoteMarks.h"

namespace lumora {

// What one note's notations say: its marks and the slurs (by number) it
// starts and stops.
struct NoteNotations {
    NoteMarks marks;
    std::vector<int> slurStarts;
    std::vector<int> slurStops;

    // A chord's notes share one set of marks.
    void add(const NoteNotations& other);
};

// Reads the marks of one voice of a part: on its notes (fermata, breath-mark,
// staccato, accent, tenuto, trill-mark, dynamics in notations) and in its
// directions (dynamics, wedges, and the words "cresc." and "dim." with their
// dashes), which stand at a time and go to the first note that starts there
// or later. Marks our notes cannot hold as they are (fff, fp, sfz,
// staccatissimo ...) become the nearest one, and each such change is named
// once in the warning (nearestMarksWarning).
class MusicXmlNoteMarkReader {
  public:
    NoteNotations notations(const pugi::xml_node& note);
    // time: units from the start of the part, the direction's offset not yet added.
    void direction(const pugi::xml_node& direction, double time, double unitsPerDivision);

    // Gives the dynamics and hairpins read from directions to the notes
    // (sorted by onset, rests among them); those after the last note are lost.
    void placeOnNotes(std::vector<ImportedNote>& notes) const;

    // Adds the changes to the nearest mark made so far ("fp→f") to those of
    // other parts, each once.
    void takeChanges(std::vector<std::string>& into) const;

  private:
    struct Timed {
        double time = 0;
        Dynamic dynamic = Dynamic::None;
        Hairpin hairpin = Hairpin::None;
    };

    Dynamic dynamicOf(const pugi::xml_node& dynamics);
    void nearest(std::string_view from, std::string_view to);

    std::vector<Timed> timed_;
    std::vector<std::string> changes_;  // "fp→f", in the order met
    bool wordsHairpin_ = false;         // "cresc." words whose dashes have not stopped
};

// The one warning line that names every change to the nearest mark, or empty.
std::string nearestMarksWarning(const std::vector<std::string>& changes);

// Follows the slurs of one voice from note to note: whether the note kept
// before a note is slurred on to it. A slur stopped and started on one note
// goes on; one that starts and stops on the same note is no slur.
class SlurFollower {
  public:
    // The slurs that a new note (not the tied-on end of a note) meets: true
    // when a slur is open from the note before.
    bool slursInto() const { return !open_.empty(); }
    void apply(const NoteNotations& n);

  private:
    std::vector<int> open_;
};

}  // namespace lumora
