#pragma once

#include <vector>

#include "score/SongReading.h"

namespace lumora {

// The measures in the order they sound (indices into reading.measures), with
// the usual reading of the marks:
// - a repeat end goes back to the nearest repeat start before it, or to the
//   measure after the previous repeat end, or to the song's start, until the
//   section has sounded its passes (2 unless "×N");
// - a measure under endings sounds only on the passes it names; an ending
//   outside any repeated section sounds once;
// - D.C. goes back to the start, D.S. to the first Segno (the start when there
//   is none); after such a jump repeats are not taken again and endings sound
//   as on their section's last pass; "al Fine" ends at the Fine, "al Coda"
//   goes from the To Coda to the first Coda after it; a Fine or To Coda is
//   passed over before the jump; only the first jump is taken.
// Every section sounds at most nine times and only one jump is taken, so the
// order is always finite.
std::vector<int> computePlayOrder(const SongReading& reading);

}  // namespace lumora
