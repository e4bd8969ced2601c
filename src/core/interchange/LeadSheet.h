#pragma once

#include "interchange/ImportedMusic.h"

namespace lumora {

// What the user chose of the parts, and what they were told of them.
struct LeadSheetChoice {
    bool allParts = false;      // the other parts stay as melody lines
    bool melodyChosen = false;  // the user named the melody: no warning says which it is
    bool partsShown = false;    // the user saw the parts left out: no warning repeats it
};

// The last step before buildImportedSong, after the user's choices: the
// melody becomes the first part. A MIDI file of another program becomes a
// lead sheet: the chords the other parts play go on the chord line, and
// only the melody stays unless all parts are asked for. A score, our own
// MIDI export (its parts are a song's lines) and a file of one part keep
// their parts and chords.
void makeLeadSheet(ImportedMusic& music, const LeadSheetChoice& choice);

}  // namespace lumora
