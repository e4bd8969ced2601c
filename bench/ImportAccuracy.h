#pragma once

// How well the import reads a performed song: its key, its melody on the
// beats and its chords, against what the song is known to hold.

#include <string>
#include <vector>

#include "PerformedSongs.h"

namespace lumora::bench {

struct ImportScore {
    bool refused = false;
    std::string error;       // the refusal's message
    std::string keyWritten;  // "1=bE"
    bool keyRight = false;   // 1= as the song writes it (a minor key in its relative major)
    bool modeRight = false;  // the reader took the key for minor exactly when it is
    int melodyNotes = 0;     // the true melody's
    int importedNotes = 0;   // notes the song's main melody plays
    int onBeatAndPitch = 0;  // true notes the main melody plays at their time and pitch
    // True notes whose pitches the main melody keeps in their order, whatever their times (the
    // longest common run of the two pitch sequences).
    int pitchesInOrder = 0;
    int chordBeats = 0;  // the song's beats when the import wrote chords, else 0
    int chordRootsRight = 0;
    std::vector<std::string> warnings;  // the readers' and the builder's
};

// Imports the song's file as the command line does by default (a lead sheet:
// the melody the reader names, the chords of the other parts) and compares
// the song made of it.
ImportScore scoreImport(const PerformedSong& song);

}  // namespace lumora::bench
