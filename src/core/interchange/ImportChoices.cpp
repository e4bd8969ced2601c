/*
 * Applies choices made after import: a part moved to the front, the melody part picked by index,
 * or a key set, which clears minor and drops the key warning.
 */
#include "interchange/ImportChoices.h"

#include <algorithm>
#include <array>

namespace lumora {

bool putPartFirst(ImportedMusic& music, std::size_t index) {
    if (index >= music.parts.size()) {
        return false;
    }
    const auto chosen = music.parts.begin() + static_cast<std::ptrdiff_t>(index);
    // Rotating keeps the other parts in their order: index 2 of A B C D gives C A B D.
    std::rotate(music.parts.begin(), chosen, chosen + 1);
    return true;
}

bool chooseMelody(ImportedMusic& music, std::size_t index) {
    if (index >= music.parts.size()) {
        return false;
    }
    music.melody = index;
    return true;
}

void chooseKey(ImportedMusic& music, int fifths) {
    music.keyFifths = fifths;
    music.minor = false;
    if (music.keyWarning >= 0 && music.keyWarning < static_cast<int>(music.warnings.size())) {
        music.warnings.erase(music.warnings.begin() + music.keyWarning);
    }
    music.keyWarning = -1;
}

}  // namespace lumora
