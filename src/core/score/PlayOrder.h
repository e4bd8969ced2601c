#pragma once

#include <vector>

#include "score/SongReading.h"

namespace lumora {

// The measures in the order they sound (indices into reading.measures), with
// the usual reading of the marks, as MuseScore plays them:
// - a repeat end goes back until it has sounded its passes (2 unless "×N"),
//   counted per repeat end, to the nearest repeat start before it that no
//   repeat end in between has paired with (nested repeats pair up), or to the
//   song's start when there is none;
// - every return to a start begins the next pass of its section; a measure
//   under endings sounds only on the passes it names, where a repeat ends in
//   or just before its run of endings (an ending with no repeat sounds once);
// - D.C. goes back to the start, D.S. to the first Segno (the start when there
//   is none); after such a jump repeats are not taken again and only the last
//   ending of each run sounds; "al Fine" ends at the Fine, "al Coda" goes from
//   the To Coda to the first Coda after it; a Fine or To Coda is passed over
//   before the jump; only the first jump is taken.
// Every repeat end goes back at most eight times and only one jump is taken,
// so the order is always finite.
std::vector<int> computePlayOrder(const SongReading& reading);

// The pass each place of the order sounds in, for the verse sung there: a
// measure that sounds more than once is on pass N the Nth time it comes round;
// a measure under an ending is on the pass of the place before it (the second
// ending closes pass 2); any other measure is on no pass, 0.
std::vector<int> repeatPasses(const SongReading& reading, const std::vector<int>& order);

}  // namespace lumora
