#pragma once

#include <cstddef>
#include <cstdint>

#include "interchange/ImportedMusic.h"

namespace lumora {

// What the user may choose over the music a reader found, before the song is built.

// Fifths from C of a key code (the keyFifths that gives that key); #D, #G,
// #A, #E, #B and bF, beyond seven sharps or flats, give the key that sounds
// the same (bE, bA, bB, F, C, E).
int keyFifthsOfDiao(std::uint8_t diao);

// Makes part `index` (counted from 0) the main melody, the others keeping
// their order after it; false, with nothing changed, when there is no such part.
bool putPartFirst(ImportedMusic& music, std::size_t index);

}  // namespace lumora
