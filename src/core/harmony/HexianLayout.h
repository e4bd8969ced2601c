#pragma once

namespace lumora {

struct Song;

// Resets line `line` to the chord line's measures: a rest on every beat that
// holds a chord or a pattern number, the chord line's own cells everywhere else.
void copyHexianLayout(Song& song, int line);

}  // namespace lumora
