// Placeholder so the lead sheet builds until the chord finder is merged: it
// finds no chords, and the chord line stays empty.
#include "interchange/ChordFinder.h"

namespace lumora {

std::vector<ImportedChord> findChords(std::span<const HeardNote>, std::span<const HeardNote>, int) {
    return {};
}

}  // namespace lumora
