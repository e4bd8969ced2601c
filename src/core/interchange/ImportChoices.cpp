#include "interchange/ImportChoices.h"

#include <algorithm>
#include <array>

namespace lumora {

bool putPartFirst(ImportedMusic& music, std::size_t index) {
    if (index >= music.parts.size()) {
        return false;
    }
    const auto chosen = music.parts.begin() + static_cast<std::ptrdiff_t>(index);
    std::rotate(music.parts.begin(), chosen, chosen + 1);
    return true;
}

}  // namespace lumora
