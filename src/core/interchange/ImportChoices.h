#pragma once

#include <cstddef>
#include <cstdint>

#include "harmony/KeyChordCodes.h"
#include "interchange/ImportedMusic.h"

namespace lumora {

// What the user may choose over the music a reader found, before the song is built.

// Makes part `index` (counted from 0) the main melody, the others keeping
// their order after it; false, with nothing changed, when there is no such part.
bool putPartFirst(ImportedMusic& music, std::size_t index);

// Makes part `index` (counted from 0) the melody the lead sheet puts first;
// false, with nothing changed, when there is no such part.
bool chooseMelody(ImportedMusic& music, std::size_t index);

// Writes the song in the key of these fifths (-7..7) whatever the file said
// or the notes suggested; the warning about a key found from the notes goes.
void chooseKey(ImportedMusic& music, int fifths);

}  // namespace lumora
