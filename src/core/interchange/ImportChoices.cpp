#include "interchange/ImportChoices.h"

#include <algorithm>
#include <array>

namespace lumora {

int keyFifthsOfDiao(std::uint8_t diao) {
    // By letter, 1 A .. 7 G; other letters count as C.
    constexpr std::array<int, 8> kLetterFifths = {0, 3, 5, 0, 2, 4, -1, 1};
    const int letter = diao % 16;
    int fifths = letter < 8 ? kLetterFifths[static_cast<std::size_t>(letter)] : 0;
    if (diao / 16 == 1) {
        fifths += 7;
    } else if (diao / 16 == 2) {
        fifths -= 7;
    }
    if (fifths > 7) {
        fifths -= 12;
    } else if (fifths < -7) {
        fifths += 12;
    }
    return fifths;
}

bool putPartFirst(ImportedMusic& music, std::size_t index) {
    if (index >= music.parts.size()) {
        return false;
    }
    const auto chosen = music.parts.begin() + static_cast<std::ptrdiff_t>(index);
    std::rotate(music.parts.begin(), chosen, chosen + 1);
    return true;
}

}  // namespace lumora
